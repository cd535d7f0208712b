// The updater against the fake update server: check, download with progress events, verification
// and installation into a scratch application directory.
#include "shell/updater/service.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "config/root_certificates.hpp"
#include "support/log_capture.hpp"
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
    signature_ = b64(sign(key_, archive_, false, "timestamp:1\tfile:update.tar.gz\tversion:2.0.6"));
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
                          {"notes", "## 2.0.6\n- **faster** start"},
                          {"version", nullptr}})
                        .dump());
  }
  // Offers the archive (signed with `trusted` as its trusted comment) as version `offered`.
  void serve_release(const std::string& bytes, const std::string& trusted, const std::string& offered) {
    auto archive = dir_.path() / ("release-" + std::to_string(++releases_) + ".tar.gz");
    write_file(archive, bytes);
    server_.control(Json({{"mode", "newer"},
                          {"archive", archive.string()},
                          {"signature", b64(sign(key_, archive, false, trusted))},
                          {"version", offered}})
                        .dump());
  }
  // The offer's resource id after a check.
  Json offer_of(UpdaterService& updater) {
    auto offer = updater.check(config_);
    EXPECT_TRUE(offer && offer->is_object());
    return offer && offer->is_object() ? Json({{"rid", (*offer)["rid"]}}) : Json::object();
  }

  FakeService server_;
  ScratchDir dir_;
  KeyPair key_;
  fs::path archive_, app_;
  std::string signature_;
  std::map<std::string, std::string> before_;
  config::UpdaterConfig config_;
  int releases_ = 0;
  murvex::testing::LogCapture log_;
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
    EXPECT_TRUE(log_.holds("[murvex_client_v2_lib::updater][error] [updater] 更新 2.0.6 未安装：" + c.expected_prefix))
        << log_.text();
    EXPECT_EQ(events.back(), Json({{"event", "Finished"}})) << "the download itself completed";
    EXPECT_EQ(snapshot(app_), before_) << c.mode;
    EXPECT_EQ(listing(app_.parent_path()), std::set<std::string>{"murvex"}) << c.mode << ": something was unpacked";
  }
}

// The version in the signed comment is what the archive is: an older release, correctly signed in its
// day, offered under a newer number is refused, and so is a signature that names no version.
TEST_F(UpdaterAgainstServer, AnArchiveIsInstalledOnlyAsTheVersionItsSignatureNames) {
  struct Case {
    std::string built, trusted, offered, expected;
  };
  // An archive built as `built`, signed with `trusted`, offered as `offered`.
  const Case cases[] = {
      {"2.0.3", "timestamp:1\tfile:a.tar.gz\tversion:2.0.3", "2.0.9",
       "更新签名校验失败：签名的版本 2.0.3 与更新版本不符"},
      {"2.0.3", "timestamp:1\tfile:a.tar.gz\tversion:2.0.3", "2.1.0",
       "更新签名校验失败：签名的版本 2.0.3 与更新版本不符"},
      {"2.0.5", "version:2.0.5", "2.0.6", "更新签名校验失败：签名的版本 2.0.5 与更新版本不符"},
      {"2.0.6", "version:2.0.6-rc.1", "2.0.6", "更新签名校验失败：签名的版本 2.0.6-rc.1 与更新版本不符"},
      {"2.0.6", "timestamp:1\tfile:a.tar.gz", "2.0.6", "更新签名校验失败：签名未注明版本"},
      {"2.0.6", "file:version:2.0.6", "2.0.6", "更新签名校验失败：签名未注明版本"},
  };
  for (const auto& c : cases) {
    auto updater = make_service();
    serve_release(bundle_archive(c.built), c.trusted, c.offered);
    auto result = updater.download_and_install(config_, offer_of(updater), nullptr);
    ASSERT_FALSE(result) << c.trusted;
    EXPECT_EQ(result.error(), c.expected) << c.trusted;
    EXPECT_EQ(snapshot(app_), before_) << c.trusted;
    EXPECT_TRUE(log_.holds("[updater] 更新 " + c.offered + " 未安装：" + c.expected)) << log_.text();
  }
  // The same archive signed as what it is installs.
  auto updater = make_service();
  serve_release(bundle_archive("2.0.7"), "timestamp:1\tversion:v2.0.7\tfile:a.tar.gz", "2.0.7");
  auto result = updater.download_and_install(config_, offer_of(updater), nullptr);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_file(app_ / "frpc"), "frpc 2.0.7");
}

// Two offers fetched one after the other: once the later one is installed, the earlier one would
// take the directory back, and is refused.
TEST_F(UpdaterAgainstServer, AnEarlierOfferIsNotInstalledOverALaterOne) {
  auto updater = make_service();
  serve_release(bundle_archive("2.0.6"), "version:2.0.6", "2.0.6");
  Json earlier = offer_of(updater);
  ASSERT_TRUE(updater.download(earlier, nullptr));
  serve_release(bundle_archive("2.0.7"), "version:2.0.7", "2.0.7");
  Json later = offer_of(updater);
  ASSERT_TRUE(updater.download_and_install(config_, later, nullptr));
  auto back = updater.install(config_, earlier);
  ASSERT_FALSE(back);
  EXPECT_EQ(back.error(), "安装更新失败：版本 2.0.6 不比已安装的版本 2.0.7 新");
  EXPECT_EQ(read_file(app_ / "frpc"), "frpc 2.0.7");
  EXPECT_TRUE(log_.holds("[updater] 更新 2.0.6 未安装：安装更新失败：版本 2.0.6 不比已安装的版本 2.0.7 新"))
      << log_.text();
}

TEST_F(UpdaterAgainstServer, DownloadFailuresAreLoggedWithTheirCause) {
  auto updater = make_service();
  serve("newer");
  Json rid = offer_of(updater);
  // The archive the offer names is gone from the server.
  serve_release(bundle_archive("2.0.6"), "version:2.0.6", "2.0.6");
  auto result = updater.download_and_install(config_, rid, nullptr);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "下载更新失败：更新服务器返回状态 404");
  EXPECT_TRUE(log_.holds("[updater] 下载更新 2.0.6 失败（" + server_.origin() +
                         "/update/download/murvex-2.0.6-linux-x86_64.tar.gz）：下载更新失败：更新服务器返回状态 404"))
      << log_.text();
}

TEST_F(UpdaterAgainstServer, AnArchiveThatDoesNotUnpackIsLoggedWithTheCause) {
  auto updater = make_service();
  serve_release(make_tar_gz({{Member::Kind::File, "frpc", "frpc 2.0.6", 0755}}), "version:2.0.6", "2.0.6");
  auto result = updater.download_and_install(config_, offer_of(updater), nullptr);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("安装更新失败：")) << result.error();
  EXPECT_TRUE(log_.holds("[updater] 更新 2.0.6 未安装：" + result.error())) << log_.text();
  EXPECT_EQ(snapshot(app_), before_);
}

TEST(UpdaterLog, AddressesLoseUserInfoQueryAndFragment) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://update.murvex.com/a/b.tar.gz", "https://update.murvex.com/a/b.tar.gz"},
      {"https://update.murvex.com/a/b.tar.gz?token=s3cret&x=1", "https://update.murvex.com/a/b.tar.gz"},
      {"https://u:s3cret@update.murvex.com:8443/b#s3cret", "https://update.murvex.com:8443/b"},
      {"https://update.murvex.com?s3cret", "https://update.murvex.com"},
      {"https://a@b@update.murvex.com", "https://update.murvex.com"},
      {"https://update.murvex.com/p@th", "https://update.murvex.com/p@th"},
  };
  for (const auto& [url, shown] : cases) EXPECT_EQ(address_for_log(url), shown) << url;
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

TEST_F(UpdaterAgainstServer, AnArchiveCutShortOrAnErrorPageIsADownloadFailure) {
  const std::pair<const char*, const char*> cases[] = {
      {"short", "下载更新失败：Transferred a partial file"},
      {"server-error", "下载更新失败：更新服务器返回状态 500"},
  };
  for (const auto& [mode, expected] : cases) {
    auto updater = make_service();
    serve(mode);
    auto result = updater.download_and_install(config_, offer_of(updater), nullptr);
    ASSERT_FALSE(result) << mode;
    EXPECT_EQ(result.error(), expected) << mode;
    EXPECT_EQ(snapshot(app_), before_) << mode;
    EXPECT_EQ(listing(app_.parent_path()), std::set<std::string>{"murvex"}) << mode;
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

// Two installations at once, of one offer or of two offers of the same version: one installs, the
// other is refused with its cause, and the directory holds the update with no staging left beside it.
TEST_F(UpdaterAgainstServer, TwoInstallationsAtOnceInstallOnce) {
  for (bool same_offer : {true, false}) {
    write_file(app_ / "frpc", "old frpc", fs::perms::owner_all);
    auto updater = make_service();
    serve("newer");
    Json first = offer_of(updater);
    Json second = same_offer ? first : offer_of(updater);
    Result<Json> results[2] = {fail("not run"), fail("not run")};
    std::thread other([&] { results[1] = updater.download_and_install(config_, second, nullptr); });
    results[0] = updater.download_and_install(config_, first, nullptr);
    other.join();
    ASSERT_NE(static_cast<bool>(results[0]), static_cast<bool>(results[1])) << same_offer;
    const auto& refused = results[0] ? results[1] : results[0];
    EXPECT_EQ(refused.error(), "安装更新失败：版本 2.0.6 不比已安装的版本 2.0.6 新") << same_offer;
    EXPECT_EQ(read_file(app_ / "frpc"), "frpc 2.0.6") << same_offer;
    EXPECT_EQ(listing(app_.parent_path()), std::set<std::string>{"murvex"}) << same_offer;
  }
}

}  // namespace
}  // namespace murvex::shell::updater
