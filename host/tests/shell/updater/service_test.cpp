// The updater against the fake update server: check, download with progress events, verification
// and installation into a scratch application directory.
#include "shell/updater/service.hpp"

#include <gtest/gtest.h>

#include "config/root_certificates.hpp"
#include "updater_fixtures.hpp"

namespace murvex::shell::updater {
namespace {
using namespace testing;

class UpdaterAgainstServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(server_.port(), 0) << "fake service did not start";
    key_ = make_key_pair(dir_.path());
    archive_ = dir_.path() / "murvex-2.0.6-linux-x86_64.tar.gz";
    write_file(archive_, bundle_archive("2.0.6"));
    signature_ = b64(sign(key_, archive_, false));
    app_ = dir_.path() / "apps" / "murvex";
    write_file(app_ / "murvex", "old executable", fs::perms::owner_all);
    write_file(app_ / "frpc", "old frpc", fs::perms::owner_all);
    before_ = snapshot(app_);
    config_.endpoints = {server_.endpoint()};
    config_.pubkey = key_.config_text();
  }

  UpdaterService make_service() {
    UpdaterOptions options;
    options.app_dir = app_;
    options.executable_name = "murvex";
    options.current_version = "2.0.5";
    options.trust_pem = std::string(config::root_certificates_pem());
    return UpdaterService(options);
  }

  void serve(const std::string& mode) {
    server_.control(Json({{"mode", mode},
                          {"archive", archive_.string()},
                          {"signature", signature_},
                          {"notes", "## 2.0.6\n- **faster** start"}})
                        .dump());
  }

  FakeService server_;
  ScratchDir dir_;
  KeyPair key_;
  fs::path archive_, app_;
  std::string signature_;
  std::map<std::string, std::string> before_;
  config::UpdaterConfig config_;
};

TEST_F(UpdaterAgainstServer, CheckOffersOnlyNewerVersions) {
  auto updater = make_service();
  for (const char* mode : {"none", "equal", "older"}) {
    serve(mode);
    auto answer = updater.check(config_);
    ASSERT_TRUE(answer) << mode << ": " << answer.error();
    EXPECT_TRUE(answer->is_null()) << mode << ": " << answer->dump();
  }
  serve("newer");
  auto answer = updater.check(config_);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["version"], "2.0.6");
  EXPECT_EQ((*answer)["currentVersion"], "2.0.5");
  EXPECT_EQ((*answer)["date"], "2026-12-01T00:00:00Z");
  EXPECT_EQ((*answer)["body"], "## 2.0.6\n- **faster** start");
  EXPECT_TRUE((*answer)["rid"].is_number_unsigned());

  serve("broken");
  auto broken = updater.check(config_);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "检查更新失败：更新描述无法解析");
}

TEST_F(UpdaterAgainstServer, CheckRefusesUntrustedOrPlainEndpoints) {
  serve("newer");
  // Another root than the one that issued the server's certificate.
  run({std::string(MURVEX_SOURCE_DIR) + "/scripts/dev-ca.sh", (dir_.path() / "other-ca").string()});
  struct Case {
    std::string endpoint;
    std::string trust;
    std::string expected;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(server_.port()) + "/update/latest.json",
       std::string(config::root_certificates_pem()), "检查更新失败：Unsupported protocol"},
      {server_.endpoint(), read_file(dir_.path() / "other-ca/root.pem"),
       "检查更新失败：SSL peer certificate or SSH remote key was not OK"},
  };
  for (const auto& c : cases) {
    UpdaterOptions options;
    options.app_dir = app_;
    options.executable_name = "murvex";
    options.current_version = "2.0.5";
    options.trust_pem = c.trust;
    UpdaterService service(options);
    config::UpdaterConfig config = config_;
    config.endpoints = {c.endpoint};
    auto answer = service.check(config);
    ASSERT_FALSE(answer) << c.endpoint;
    EXPECT_EQ(answer.error(), c.expected);
  }
}

TEST_F(UpdaterAgainstServer, DownloadAndInstallReportsProgressAndSwapsTheDirectory) {
  auto updater = make_service();
  serve("newer");
  auto offer = updater.check(config_);
  ASSERT_TRUE(offer && offer->is_object());
  std::vector<Json> events;
  auto result =
      updater.download_and_install(config_, {{"rid", (*offer)["rid"]}}, [&](const Json& m) { events.push_back(m); });
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(result->is_null());

  auto size = fs::file_size(archive_);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), Json({{"event", "Started"}, {"data", {{"contentLength", size}}}}));
  EXPECT_EQ(events.back(), Json({{"event", "Finished"}}));
  std::uint64_t received = 0;
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    ASSERT_EQ(events[i]["event"], "Progress");
    received += events[i]["data"]["chunkLength"].get<std::uint64_t>();
  }
  EXPECT_EQ(received, size);

  EXPECT_EQ(read_file(app_ / "murvex"), "#!/bin/sh\necho 2.0.6\n");
  EXPECT_EQ(read_file(app_ / "frpc"), "frpc 2.0.6");
  EXPECT_EQ(listing(app_.parent_path()), std::set<std::string>{"murvex"});

  EXPECT_TRUE(updater.close({{"rid", (*offer)["rid"]}}));
  auto closed = updater.install(config_, {{"rid", (*offer)["rid"]}});
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(), "无效的更新资源");
}

TEST_F(UpdaterAgainstServer, SeparateDownloadThenInstall) {
  auto updater = make_service();
  serve("newer");
  auto offer = updater.check(config_);
  ASSERT_TRUE(offer && offer->is_object());
  Json rid = {{"rid", (*offer)["rid"]}};
  auto early = updater.install(config_, rid);
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error(), "安装更新失败：更新尚未下载");
  ASSERT_TRUE(updater.download(rid, nullptr));
  EXPECT_EQ(snapshot(app_), before_) << "download alone installs nothing";
  auto installed = updater.install(config_, rid);
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(read_file(app_ / "frpc"), "frpc 2.0.6");
}

TEST_F(UpdaterAgainstServer, RefusedUpdatesUnpackNothing) {
  struct Case {
    std::string mode;
    std::string pubkey;
    std::string expected_prefix;
  } cases[] = {
      {"tampered", "", "更新签名校验失败：签名无效"},
      {"wrong-signature", "", "更新签名校验失败：签名与更新公钥不匹配"},
      {"newer", "-", "更新签名校验失败：更新公钥无效"},  // empty key
      {"newer", "RWQ4bXVydmV4LXJlbGVhc2U=", "更新签名校验失败：更新公钥无效"},
  };
  for (const auto& c : cases) {
    auto updater = make_service();
    serve(c.mode);
    config::UpdaterConfig config = config_;
    if (!c.pubkey.empty()) config.pubkey = c.pubkey == "-" ? "" : c.pubkey;
    auto offer = updater.check(config);
    ASSERT_TRUE(offer && offer->is_object()) << c.mode;
    std::vector<Json> events;
    auto result =
        updater.download_and_install(config, {{"rid", (*offer)["rid"]}}, [&](const Json& m) { events.push_back(m); });
    ASSERT_FALSE(result) << c.mode;
    EXPECT_EQ(result.error(), c.expected_prefix) << c.mode;
    EXPECT_EQ(events.back(), Json({{"event", "Finished"}})) << "the download itself completed";
    EXPECT_EQ(snapshot(app_), before_) << c.mode;
    EXPECT_EQ(listing(app_.parent_path()), std::set<std::string>{"murvex"}) << c.mode << ": something was unpacked";
  }
}

TEST_F(UpdaterAgainstServer, RedirectsAreFollowedOnlyToHttps) {
  for (const char* mode : {"redirect-http", "redirect-https"}) {
    auto updater = make_service();
    serve(mode);
    auto offer = updater.check(config_);
    ASSERT_TRUE(offer && offer->is_object()) << mode;
    auto result = updater.download_and_install(config_, {{"rid", (*offer)["rid"]}}, nullptr);
    if (std::string(mode) == "redirect-https") {
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(read_file(app_ / "frpc"), "frpc 2.0.6");
    } else {
      ASSERT_FALSE(result);
      // Refused by scheme, before any connection is made.
      EXPECT_EQ(result.error(), "下载更新失败：Unsupported protocol");
      EXPECT_EQ(snapshot(app_), before_);
    }
  }
}

TEST_F(UpdaterAgainstServer, StalledDownloadFailsWithoutInstalling) {
  UpdaterOptions options;
  options.app_dir = app_;
  options.executable_name = "murvex";
  options.current_version = "2.0.5";
  options.trust_pem = std::string(config::root_certificates_pem());
  options.archive_limits.stall_timeout = std::chrono::seconds(1);
  UpdaterService updater(options);
  serve("stall");
  auto offer = updater.check(config_);
  ASSERT_TRUE(offer && offer->is_object());
  auto result = updater.download_and_install(config_, {{"rid", (*offer)["rid"]}}, nullptr);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("下载更新失败：")) << result.error();
  EXPECT_EQ(snapshot(app_), before_);
}

TEST_F(UpdaterAgainstServer, UnknownResourcesAreRefused) {
  auto updater = make_service();
  for (const Json& args : {Json::object(), Json({{"rid", 99}}), Json({{"rid", "1"}}), Json({{"rid", -1}})}) {
    auto result = updater.download_and_install(config_, args, nullptr);
    ASSERT_FALSE(result) << args.dump();
    EXPECT_EQ(result.error(), "无效的更新资源");
  }
}

}  // namespace
}  // namespace murvex::shell::updater
