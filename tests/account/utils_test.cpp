// The request layer's helpers and the service settings.
#include <gtest/gtest.h>

#include <fstream>

#include "account/database_utils.h"
#include "account/login_database.h"
#include "account_fixture.h"
#include "protocol/signature.h"

namespace account_test {
namespace {

// Checks the small helpers behind the account requests and the settings that supply their
// addresses and limits. Calls that log or look up the current settings go through Run, so that
// they act on this fixture's device; plain calculations such as hashing and time formatting are
// called directly. Log checks search everything logged so far, so a check that a message is absent
// has to come before the step that causes it. The test of broken settings uses its own device over
// a temporary folder.
class UtilsTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so each one starts with its own device
  // and log.
  std::unique_ptr<platform::Device> device_ = MakeDevice();
  // Returning decltype(auto) hands back exactly what the device's Run returns, including a
  // reference or nothing at all.
  template <typename F>
  decltype(auto) Run(F&& fn) {
    return device_->Run(std::forward<F>(fn));
  }
};

TEST_F(UtilsTest, Md5SumIsUpperCaseAndTheSignatureItsLowerCase) {
  EXPECT_EQ(zt_DataBaseUtils::Md5Sum(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(zt_DataBaseUtils::Md5Sum("abc"), "900150983CD24FB0D6963F7D28E17F72");
  // The two parts are joined without a separator: "ab" and "c" give the digest of "abc", in lower
  // case.
  EXPECT_EQ(protocol::AccountSignature("ab", "c"), "900150983cd24fb0d6963f7d28e17f72");
  // The letter takes two bytes in UTF-8 but turns into a single '?', so the replacement works by
  // character and not by byte.
  EXPECT_EQ(zt_DataBaseUtils::Md5Sum("p\xC3\xA4ss"), zt_DataBaseUtils::Md5Sum("p?ss")) << "a non-ASCII letter hashes as '?'";
}

TEST_F(UtilsTest, TimeFormatShowsHoursAndMinutesWithoutDays) {
  // 3725 seconds are 1 hour, 2 minutes and 5 seconds, and the seconds are dropped. 90000 seconds
  // are 25 hours; the full day is dropped as well, leaving "01h:00m".
  const std::pair<float, const char*> cases[] = {{0.f, "00h:00m"}, {59.f, "00h:00m"}, {3725.f, "01h:02m"}, {90000.f, "01h:00m"}, {86399.f, "23h:59m"}};
  for (auto [seconds, text] : cases) EXPECT_EQ(zt_DataBaseUtils::TimeFormat(seconds), text) << seconds;
}

TEST_F(UtilsTest, ToIntIsLenientButWarnsOnGarbage) {
  Run([&] {
    EXPECT_EQ(zt_DataBaseUtils::ToInt("42"), 42);
    EXPECT_EQ(zt_DataBaseUtils::ToInt(" -7 "), -7);
    EXPECT_EQ(zt_DataBaseUtils::ToInt("+8"), 8);
    EXPECT_FALSE(device_->log().Contains("Can't parse"));
    // Trailing letters, no digits, two signs and a number too large for an int all give 0. Only
    // the warning tells these apart from a real "0".
    for (const char* bad : {"12a", "", "+-3", "99999999999"}) {
      EXPECT_EQ(zt_DataBaseUtils::ToInt(bad), 0) << bad;
      EXPECT_TRUE(device_->log().Contains(platform::LogLevel::Warning, std::string("Can't parse this string: ") + bad)) << bad;
    }
  });
}

TEST_F(UtilsTest, GenerateKeyDrawsFromTheAlphabet) {
  Run([&] {
    EXPECT_EQ(zt_DataBaseUtils::GenerateKey(0), "");
    // A negative length is treated like zero and gives an empty key.
    EXPECT_EQ(zt_DataBaseUtils::GenerateKey(-3), "");
    const std::string key = zt_DataBaseUtils::GenerateKey(8);
    ASSERT_EQ(key.size(), 8U);
    for (char c : key) EXPECT_NE(zt_DataBaseUtils::kKeyAlphabet.find(c), std::string_view::npos) << c;
  });
}

TEST_F(UtilsTest, ContainsAny) {
  const std::vector<std::string> needles{"save", "done"};
  EXPECT_TRUE(zt_DataBaseUtils::ContainsAny("it is done", needles));
  EXPECT_FALSE(zt_DataBaseUtils::ContainsAny("nothing", needles));
  EXPECT_FALSE(zt_DataBaseUtils::ContainsAny("anything", std::vector<std::string>{}));
}

TEST_F(UtilsTest, GetUrlJoinsHostAndScriptAndWarnsWhenNotAbsolute) {
  Run([&] {
    zt_LoginProDataBase settings;
    settings.PhpHostPath = "https://games.example/api/";
    EXPECT_EQ(settings.GetUrl(URLType::Login), "https://games.example/api/zt_Login.php");
    EXPECT_EQ(settings.GetUrl(URLType::Creator), "https://games.example/api/zt_DatabaseCreator.php");
    // A value outside the enumeration still yields an address, with "None" as the script name.
    EXPECT_EQ(settings.GetUrl(static_cast<URLType>(99)), "https://games.example/api/None.php");
    EXPECT_FALSE(device_->log().Contains("URL is not well formed"));
    // Without a host the bare script name is still returned; the error in the log is the only sign
    // that it is not absolute.
    settings.PhpHostPath = "";
    EXPECT_EQ(settings.GetUrl(URLType::Login), "zt_Login.php");
    EXPECT_TRUE(device_->log().Contains(platform::LogLevel::Error,
                                        "URL is not well formed, please check if your php script have the same name and have assign the host path."));
  });
}

TEST_F(UtilsTest, ShippedSettingsCarryEveryField) {
  Run([&] {
    const zt_LoginProDataBase* s = zt_LoginProDataBase::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->SecretKey.size(), 6U);
    EXPECT_EQ(s->OnLoginLoadLevel, "MainMenu");
    EXPECT_EQ(s->MinPasswordLenght, 5);
    EXPECT_EQ(s->CheckBanEach, 10);
    EXPECT_EQ(s->UserNameFilters.size(), 18U);
    EXPECT_EQ(s->RequiereVerification(), 0);
    EXPECT_EQ(s->CanRegisterSameEmailInt(), 0);
    EXPECT_TRUE(s->FilterName("Big SHITE"));
    EXPECT_FALSE(s->FilterName(""));
    EXPECT_FALSE(s->FilterName("Alex"));
    // The override replaces only the host part; the script name is still appended to it.
    zt_LoginProDataBase::OverrideHostPath("http://127.0.0.1:9/");
    EXPECT_EQ(zt_LoginProDataBase::Instance()->GetUrl(URLType::DataBase), "http://127.0.0.1:9/zt_DataBase.php");
  });
  zt_LoginProDataBase none;
  EXPECT_FALSE(none.FilterName("anything")) << "an empty filter list filters nothing";
}

TEST_F(UtilsTest, BadSettingsFileNamesTheFileAndField) {
  TempFolder folder;
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the device reads it. The length is text where a number is expected, which makes the whole load
  // fail.
  std::ofstream(folder.Path() / "LoginDataBasePro.json") << R"({"PhpHostPath": "http://x/", "MinPasswordLenght": "five", "SecretKey": "123456"})";
  platform::Device device(platform::DeviceOptions{.dataDir = folder.Path()});
  device.Run([&] {
    EXPECT_EQ(zt_LoginProDataBase::Instance(), nullptr);
    EXPECT_TRUE(device.log().Contains(platform::LogLevel::Error, "LoginDataBasePro.json: MinPasswordLenght"));
  });
  std::ofstream(folder.Path() / "LoginDataBasePro.json") << R"({"PhpHostPath": "http://x/"})";
  device.Run([&] {
    // Unloading first makes the next Instance call read the rewritten file.
    zt_LoginProDataBase::Unload();
    EXPECT_EQ(zt_LoginProDataBase::Instance(), nullptr);
    EXPECT_TRUE(device.log().Contains(platform::LogLevel::Error, "LoginDataBasePro.json: SecretKey: is missing"));
  });
}

TEST_F(UtilsTest, LoadLevelByNumberUsesTheSceneList) {
  Run([&] {
    zt_DataBaseUtils::LoadLevel(0);
  });
  // The scene changes during the tick, not within LoadLevel itself.
  device_->Tick(0.02);
  EXPECT_EQ(device_->sceneName(), "Login") << "the sign-in scene is the first of the game";
  Run([&] { zt_DataBaseUtils::LoadLevel(7); });
  EXPECT_TRUE(device_->log().Contains(platform::LogLevel::Error, "Scene number 7 cannot be loaded"));
}

}  // namespace
}  // namespace account_test
