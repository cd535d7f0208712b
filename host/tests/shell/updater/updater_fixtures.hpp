// Helpers of the updater tests: scratch directories, minisign key pairs made by the CLI,
// hand-made tar.gz archives (including hostile ones) and the fake update server.
#pragma once
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/encoding.hpp"

namespace murvex::shell::updater::testing {
namespace fs = std::filesystem;

// Reads the whole file as bytes; a missing or unreadable file gives an empty string, not an error.
inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_file(const fs::path& p, std::string_view data,
                       fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
  // Parents are created first, so a path deep inside a fresh scratch directory can be written at
  // once.
  fs::create_directories(p.parent_path());
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before its permissions change.
  std::ofstream(p, std::ios::binary) << data;
  // Sets the mode outright, replacing whatever the umask left; the default is owner read and write
  // only.
  fs::permissions(p, perms);
}

inline std::string b64(std::string_view s) {
  // Views the characters as unsigned bytes for the encoder without copying them.
  return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
}

// A unique directory under the system temporary directory, removed with everything in it when the
// object is destroyed.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "murvex-updater-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in the buffer in place and creates the directory under
    // that name.
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Runs a program (no shell), failing the test on a non-zero exit.
inline void run(const std::vector<std::string>& argv) {
  // The child builds a null-terminated char* array pointing into the strings, which stay valid in
  // its copied address space until exec.
  pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Only standard output goes to /dev/null, so standard error stays visible; if execvp cannot
    // start the program the child exits with 127, which the parent reports as a failure.
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal fails too, as WIFEXITED is false. ASSERT_TRUE returns only from run
  // itself, so a caller goes on after a failed command unless it checks for a fatal failure.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "command failed: " << argv[0];
}

// A minisign key pair (no password) in dir.
struct KeyPair {
  fs::path secret, pub;
  // The key file as one base64 line, as the build setting holds it.
  std::string config_text() const { return b64(read_file(pub)); }
};

inline KeyPair make_key_pair(const fs::path& dir, const std::string& name = "key") {
  // With the default name the files are dir/key.key and dir/key.pub.
  KeyPair k{dir / (name + ".key"), dir / (name + ".pub")};
  // -W makes the key without a password, so signing later asks for no input.
  run({"minisign", "-G", "-W", "-p", k.pub.string(), "-s", k.secret.string()});
  return k;
}

// Signs file with the key; legacy = "Ed" over the file, otherwise "ED" over its digest.
inline std::string sign(const KeyPair& key, const fs::path& file, bool legacy,
                        const std::string& trusted = "timestamp:1\tfile:update.tar.gz") {
  // The signature is written beside the file, e.g. update.tar.gz.minisig, and its text is returned
  // after signing.
  fs::path sig = file.string() + ".minisig";
  std::vector<std::string> argv{"minisign",   "-S", "-s",   key.secret.string(), "-m", file.string(), "-x",
                                sig.string(), "-t", trusted};
  // -l selects the legacy signature over the file itself; without it the CLI signs the file's
  // digest.
  if (legacy) argv.push_back("-l");
  run(argv);
  return read_file(sig);
}

// One archive entry. The name is stored as given, so a test can use any path, and mode holds only
// the permission bits.
struct Member {
  enum class Kind { File, Dir, Symlink, Hardlink, Fifo, CharDevice } kind = Kind::File;
  std::string name;
  std::string data;  // File: contents; Symlink/Hardlink: target
  int mode = 0644;
};

inline std::string make_tar_gz(const std::vector<Member>& members) {
  // The whole archive must fit in this fixed 64 MiB memory buffer; used receives the number of
  // bytes actually written.
  std::vector<char> buffer(64 << 20);
  std::size_t used = 0;
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const auto& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.name.c_str());
    archive_entry_set_perm(e, m.mode);
    // Every entry gets the same modification time, whenever the test runs.
    archive_entry_set_mtime(e, 1700000000, 0);
    switch (m.kind) {
      case Member::Kind::File:
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()));
        break;
      case Member::Kind::Dir:
        archive_entry_set_filetype(e, AE_IFDIR);
        break;
      case Member::Kind::Symlink:
        archive_entry_set_filetype(e, AE_IFLNK);
        archive_entry_set_symlink(e, m.data.c_str());
        break;
      // A hard link entry is typed regular, names its target and gets no size, so no data follows
      // it.
      case Member::Kind::Hardlink:
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_hardlink(e, m.data.c_str());
        break;
      case Member::Kind::Fifo:
        archive_entry_set_filetype(e, AE_IFIFO);
        break;
      case Member::Kind::CharDevice:  // the null device's numbers
        archive_entry_set_filetype(e, AE_IFCHR);
        archive_entry_set_rdevmajor(e, 1);
        archive_entry_set_rdevminor(e, 3);
        break;
    }
    archive_write_header(a, e);
    // Only files get data, and an empty file needs no data call.
    if (m.kind == Member::Kind::File && !m.data.empty()) archive_write_data(a, m.data.data(), m.data.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  // Copies out just the bytes written, not the whole buffer.
  return std::string(buffer.data(), used);
}

// A well-formed application bundle of the given version, inside a top-level directory.
inline std::string bundle_archive(const std::string& version, const std::string& exe = "murvex") {
  // For version "2.0.6" the top directory is murvex-2.0.6 and its executable is a script that
  // prints 2.0.6; the symlink's target is relative to the top directory.
  return make_tar_gz({{Member::Kind::Dir, "murvex-" + version, "", 0755},
                      {Member::Kind::File, "murvex-" + version + "/" + exe, "#!/bin/sh\necho " + version + "\n", 0755},
                      {Member::Kind::File, "murvex-" + version + "/frpc", "frpc " + version, 0755},
                      {Member::Kind::File, "murvex-" + version + "/icons/32x32.png", "png", 0644},
                      {Member::Kind::Symlink, "murvex-" + version + "/current-icon", "icons/32x32.png", 0777}});
}

// Names directly inside dir.
inline std::set<std::string> listing(const fs::path& dir) {
  std::set<std::string> names;
  // directory_iterator throws when dir does not exist; the set keeps the names sorted.
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Every file below dir with its contents (links as "-> target"), to compare trees.
inline std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> tree;
  // Without options the iteration does not descend through directory symlinks, so a linked
  // directory appears once, as a link.
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    auto rel = fs::relative(e.path(), dir).string();
    // The link test comes first because is_regular_file follows a link to its target. Anything
    // that is neither a link nor a regular file, fifos included, is recorded as "<dir>".
    if (e.is_symlink())
      tree[rel] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file())
      tree[rel] = read_file(e.path());
    else
      tree[rel] = "<dir>";
  }
  return tree;
}

// The fake service (tests/fake-service/server.mjs) on a free port with the development build's
// certificate, which the built-in trust set of this build includes.
class FakeService {
 public:
  FakeService() {
    fs::path source = MURVEX_SOURCE_DIR;
    // The certificate and key come from a dev-ca directory beside the directory of the test
    // binaries.
    fs::path ca = fs::path(MURVEX_TEST_BIN_DIR).parent_path() / "dev-ca";
    int out[2];
    // If the pipe cannot be made, no server is started, pid_ stays -1 and port() stays 0.
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      std::string server = (source / "tests/fake-service/server.mjs").string();
      std::string cert = (ca / "server.pem").string(), key = (ca / "server.key").string();
      ::execlp("node", "node", server.c_str(), "--cert", cert.c_str(), "--key", key.c_str(), "--port", "0",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    // The parent closed its write end just above, so fgets sees end of file once the server exits
    // instead of blocking.
    FILE* f = ::fdopen(out[0], "r");
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      // Reads until the server announces its port: "listening 43117" sets port_ to 43117. If
      // output ends first, port_ stays 0.
      if (std::sscanf(line, "listening %d", &port_) == 1) break;
    }
    // The read end stays open until destruction, so the server's later output still has a reader.
    stdout_ = f;
  }
  ~FakeService() {
    // The server is terminated and reaped before its pipe is closed.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (stdout_) std::fclose(stdout_);
  }
  int port() const { return port_; }
  std::string origin() const { return "https://update.murvex.localhost:" + std::to_string(port_); }
  std::string endpoint() const { return origin() + "/update/latest.json"; }

  // POST /__control/update with a JSON body, through curl's command line tool-free path: node.
  void control(const std::string& json) const {
    // The JSON is passed as argv[1] of the inline script, not spliced into its text, so its quotes
    // need no escaping. The script skips certificate checks and exits 0 only on a 200 answer, so
    // run fails the test on any other status.
    std::string script =
        "const https=require('https');const b=process.argv[1];"
        "const r=https.request({host:'127.0.0.1',port:" +
        std::to_string(port_) +
        ",path:'/__control/update',method:'POST',rejectUnauthorized:false,headers:{'content-type':'application/json'}},"
        "res=>{res.resume();res.on('end',()=>process.exit(res.statusCode===200?0:1));});r.end(b);";
    run({"node", "-e", script, json});
  }

 private:
  // -1 means no child was started; port_ 0 means no port was announced.
  pid_t pid_ = -1;
  int port_ = 0;
  FILE* stdout_ = nullptr;
};

}  // namespace murvex::shell::updater::testing
