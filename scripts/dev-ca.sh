#!/usr/bin/env bash
# Makes the development service's root and its server certificate in the given directory, once.
# The root is generated on this machine and never committed; the development build trusts it.
set -euo pipefail
dir=${1:?usage: dev-ca.sh DIR}
mkdir -p "$dir"
cd "$dir"
if [[ -s root.pem && -s server.pem && -s server.key ]]; then exit 0; fi
umask 077
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
  -subj "/CN=Murvex Development Root" -keyout root.key -out root.pem \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
  -subj "/CN=api.murvex.localhost" -keyout server.key -out server.csr 2>/dev/null
cat > server.ext <<EXT
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=DNS:api.murvex.localhost,DNS:dash.murvex.localhost,DNS:update.murvex.localhost,DNS:*.murvex.localhost,DNS:localhost,IP:127.0.0.1
EXT
openssl x509 -req -in server.csr -CA root.pem -CAkey root.key -CAcreateserial -days 3650 \
  -extfile server.ext -out server.pem 2>/dev/null
rm -f server.csr server.ext root.srl
chmod 644 root.pem server.pem
