// https with a certificate and key made for the test by the openssl tool.
#include "server_fixture.h"

#include <cstdlib>

namespace server::testing {
namespace {

class TlsTest : public ServerFixture {
 protected:
  // The certificate has to exist before the base class starts the service with the paths from
  // Configure. A skip or a failed assertion returns from here first, so then no service is
  // started.
  void SetUp() override {
    if (std::system("command -v openssl > /dev/null 2>&1") != 0) GTEST_SKIP() << "the openssl tool is not installed";
    // The -nodes option leaves the key without a passphrase; the service is given two file paths
    // and nothing to unlock a key with.
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" +
                                (folder_.Path() / "key.pem").string() + "' -out '" +
                                (folder_.Path() / "cert.pem").string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ServerFixture::SetUp();
  }

  ServerConfig Configure() override {
    ServerConfig config = ServerFixture::Configure();
    config.tls_cert = folder_.Path() / "cert.pem";
    config.tls_key = folder_.Path() / "key.pem";
    return config;
  }
};

TEST_F(TlsTest, ServesTheScriptsOverHttps) {
  // rfind with position 0 matches at the start only, which makes this a test for the prefix.
  EXPECT_EQ(server_->BaseUrl().rfind("https://127.0.0.1:", 0), 0U);
  httplib::SSLClient client("127.0.0.1", server_->Port());
  // The certificate is signed by its own key, so checking it against known authorities would fail.
  client.enable_server_certificate_verification(false);
  client.set_read_timeout(60);
  auto res = client.Get("/zt_Init.php");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->body, "127.0.0.1|1.2");

  httplib::Client plain("127.0.0.1", server_->Port());
  plain.set_read_timeout(10);
  auto refused = plain.Get("/zt_Init.php");
  // Either no reply or one other than 200 will do; the result is tested first because it may hold
  // no response.
  EXPECT_FALSE(refused && refused->status == 200) << "no plain http on the https port";
}

TEST(TlsConfigTest, UnreadableCertificateIsAClearError) {
  TempFolder folder;
  std::ofstream(folder.Path() / "cert.pem") << "not a certificate";
  std::ofstream(folder.Path() / "key.pem") << "not a key";
  ServerConfig config;
  config.database = folder.Path() / "a.db";
  config.secret_key = "K";
  config.port = 0;
  config.tls_cert = folder.Path() / "cert.pem";
  config.tls_key = folder.Path() / "key.pem";
  // The constructor has to throw, and the message has to name the certificate file.
  try {
    AccountServer server(config);
    ADD_FAILURE() << "started with a broken certificate";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("cert.pem"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace server::testing
