// Stored configurations: names, modes, replacement; the event payloads' shape.
#include "frpc/config_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "frpc/events.hpp"
#include "frpc_test_support.hpp"

namespace murvex::test {
namespace {

// lstat reports the mode of a symlink itself rather than its target's, and the mask keeps only the
// permission bits.
mode_t mode_of(const std::filesystem::path& p) {
  struct stat st{};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(ConfigStore, NamesModesAndReplacement) {
  TunnelTestApp app;
  // The umask is cleared so the 0600 and 0700 checked below come from save_tunnel_config itself,
  // not from the process umask.
  const mode_t old = ::umask(0);
  auto p = frpc::save_tunnel_config(app, "abc", "[common]\nserver_addr = \"x\"");
  ::umask(old);
  ASSERT_TRUE(p);
  // The file name is a 64-hex-digit hash of the id plus ".toml", so the id itself never appears in
  // the path.
  EXPECT_EQ(*p, app.data_dir / "frpc" / "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad.toml");
  EXPECT_EQ(*p, *frpc::tunnel_config_path(app, "abc"));
  EXPECT_EQ(*frpc::config_dir(app), app.data_dir / "frpc");
  EXPECT_EQ(mode_of(*p), 0600u);
  EXPECT_EQ(mode_of(p->parent_path()), 0700u);
  EXPECT_EQ(read_file(*p), "[common]\nserver_addr = \"x\"");

  // A link planted at the path is replaced, not followed.
  auto victim = app.root / "victim";
  std::ofstream(victim) << "keep";
  std::filesystem::remove(*p);
  std::filesystem::create_symlink(victim, *p);
  ASSERT_TRUE(frpc::save_tunnel_config(app, "abc", "new"));
  EXPECT_EQ(read_file(victim), "keep");
  EXPECT_EQ(read_file(*p), "new");
  EXPECT_FALSE(std::filesystem::is_symlink(*p));
  // Exactly one entry remains, so the replacement left no temporary file beside the configuration.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(p->parent_path()), {}), 1);

  // Ids differing in case, empty ids and ids with separators all get their own hashed file.
  auto a = *frpc::tunnel_config_path(app, "a"), A = *frpc::tunnel_config_path(app, "A");
  EXPECT_NE(a, A);
  // Dots and separators in an id cannot move the file out of the frpc directory, and the empty id
  // still maps to a file there.
  for (const char* id : {"", "../x", "a/b"})
    EXPECT_EQ(frpc::tunnel_config_path(app, id)->parent_path(), app.data_dir / "frpc");
  // Once the app reports no known data directory, saving returns an error.
  app.set_dirs_unknown();
  EXPECT_FALSE(frpc::save_tunnel_config(app, "abc", "x"));
}

// dump() is compared as text, so the expected strings fix key order as well as values.
// std::nullopt becomes JSON null, and a negative t passes through unchanged.
TEST(TunnelEvents, PayloadShapes) {
  EXPECT_EQ(frpc::status_payload("t", frpc::TunnelStatus::Running, std::nullopt, std::nullopt).dump(),
            R"({"tunnelId":"t","status":"running","detail":null,"cause":null})");
  EXPECT_EQ(frpc::status_payload("t", frpc::TunnelStatus::Errored, "启动失败：x", "launch").dump(),
            R"({"tunnelId":"t","status":"errored","detail":"启动失败：x","cause":"launch"})");
  EXPECT_EQ(frpc::log_payload("t", -5, "OK", "m").dump(), R"({"tunnelId":"t","t":-5,"lv":"OK","m":"m"})");
  EXPECT_EQ(frpc::proxies_payload("t", {{"a", true}, {"b", false}}).dump(),
            R"({"tunnelId":"t","proxies":{"a":true,"b":false}})");
}

}  // namespace
}  // namespace murvex::test
