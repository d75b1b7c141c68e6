// The event document download against an HTTPS server on loopback with a CA made here.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "data/store/Download.h"
#include "data/store/SaveFiles.h"
#include "data/tests/DataTestSupport.h"
#include "data/tests/TlsTestServer.h"

namespace fs = std::filesystem;

namespace {

// Runs getSeverDataSaveMemory against a TLS server on loopback and checks both its verdict and
// what it leaves in the html_context_data buffer. The server object is shared by the suite, but
// SetUp starts it anew for a test with the same routes and points the download at its CA file.
// TearDown stops it and puts the CA file and time limit back, because both are set outside the
// fixture and would carry over. The callback test at the end feeds the write function by hand and
// needs no server.
class DownloadTest : public ::testing::Test {
protected:
    // The result is not looked at here; SetUp calls prepare() again and asserts on it, so a
    // missing tool is reported by the test itself.
    static void SetUpTestSuite() { server_.prepare(); }
    static void TearDownTestSuite() { server_.cleanup(); }

    void SetUp() override {
        // Both tools are installed with the build's dependencies; without them the tests fail.
        ASSERT_TRUE(server_.prepare()) << "openssl or python3 is not available, or the test certificates could not be made";
        ASSERT_TRUE(server_.start()) << "the test server did not start";
        // The /big count is 9 * 1024 * 1024 and has to stay above kMaxDownloadBytes for the cap
        // test. The stall of 5 has to stay above the 4 seconds that the stall test allows.
        server_.setRoutes(R"({"/zv/msg/zvevent.php": {"body": "{\"events\": [{\"id\": \"e1\", \"type\": \"BONUS_GEM\"}]}"},)"
                          R"( "/big": {"repeat": 9437184}, "/slow": {"body": "{}", "stall": 5}})");
        setDownloadCaFile(server_.caFile());
    }
    void TearDown() override {
        server_.stop();
        setDownloadCaFile("");
        setDownloadTimeLimit(kDefaultDownloadSeconds);
    }
    std::string url(const std::string& p) const { return server_.url(p); }

    static inline tls_test::TlsTestServer server_;
};

// Leaves the port at zero so that the system picks a free one, reads the number back and closes
// the socket. With nothing listening there, a connection to it is refused.
int unusedLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

}  // namespace

TEST_F(DownloadTest, StatusTwoHundredFillsTheBuffer) {
    html_context_data buf;
    ASSERT_TRUE(getSeverDataSaveMemory(&buf, url("/zv/msg/zvevent.php?pl=1&cc=en&v=1")));
    EXPECT_EQ(buf.data, "{\"events\": [{\"id\": \"e1\", \"type\": \"BONUS_GEM\"}]}");
    EXPECT_EQ(buf.size, buf.data.size());
    EXPECT_EQ(buf.data.c_str()[buf.size], '\0');
    delSeverRevDataInfo(&buf);
    EXPECT_EQ(buf.size, 0u);
}

TEST_F(DownloadTest, NotFoundFailsEvenWithABody) {
    html_context_data buf;
    EXPECT_FALSE(getSeverDataSaveMemory(&buf, url("/missing")));
    // A body received with an error status stays in the buffer, so a caller must go by the return
    // value and not by whether data arrived.
    EXPECT_EQ(buf.data, "<html>not here</html>");
}

TEST_F(DownloadTest, RefusedConnectionFails) {
    html_context_data buf;
    EXPECT_FALSE(getSeverDataSaveMemory(&buf, "https://127.0.0.1:" + std::to_string(unusedLoopbackPort()) + "/x"));
    EXPECT_EQ(buf.size, 0u);
}

TEST_F(DownloadTest, UntrustedCertificateFails) {
    setDownloadCaFile(server_.otherCaFile());
    html_context_data buf;
    EXPECT_FALSE(getSeverDataSaveMemory(&buf, url("/zv/msg/zvevent.php")));
    EXPECT_EQ(buf.size, 0u);
    // The right authority but the wrong host name is refused as well.
    setDownloadCaFile(server_.caFile());
    EXPECT_FALSE(getSeverDataSaveMemory(&buf, "https://localhost:" + std::to_string(server_.port()) + "/zv/msg/zvevent.php"));
}

TEST_F(DownloadTest, AnswerLargerThanTheCapFails) {
    html_context_data buf;
    EXPECT_FALSE(getSeverDataSaveMemory(&buf, url("/big")));
    EXPECT_LE(buf.size, kMaxDownloadBytes);
}

TEST_F(DownloadTest, StalledServerHitsTheOverallLimit) {
    setDownloadTimeLimit(1);
    html_context_data buf;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(getSeverDataSaveMemory(&buf, url("/slow")));
    // The bound of 4 seconds lies between the limit of 1 and the server's stall of 5, so a
    // download that merely waited the stall out would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4));
}

TEST_F(DownloadTest, PlainHttpIsRefused) {
    html_context_data buf;
    EXPECT_FALSE(getSeverDataSaveMemory(&buf, "http://127.0.0.1:" + std::to_string(server_.port()) + "/zv/msg/zvevent.php"));
    EXPECT_EQ(buf.size, 0u);
    EXPECT_TRUE(server_.requests().empty());
}

// The transfer's write function on its own, without a server.
TEST(DownloadCallbackTest, DownloadCallbackKeepsCountAndBytesInStep) {
    html_context_data buf;
    const char a[] = "abc", b[] = "defgh";
    // The byte count is the product of the two middle arguments, 1 * 3 here and 5 * 1 below, and
    // returning that product means the whole chunk was taken.
    EXPECT_EQ(callback_write_memory(const_cast<char*>(a), 1, 3, &buf), 3u);
    EXPECT_EQ(callback_write_memory(const_cast<char*>(b), 5, 1, &buf), 5u);
    EXPECT_EQ(buf.size, 8u);
    EXPECT_EQ(buf.data, "abcdefgh");
    EXPECT_EQ(buf.data.c_str()[buf.size], '\0');
    // A chunk beyond the cap stops the transfer and keeps what arrived.
    std::string big(kMaxDownloadBytes, 'x');
    // With 8 bytes held, this chunk would bring the total to the cap plus 8. It is refused whole:
    // the return is 0 and no part of it is appended.
    EXPECT_EQ(callback_write_memory(big.data(), 1, big.size(), &buf), 0u);
    EXPECT_EQ(buf.data, "abcdefgh");
    EXPECT_EQ(buf.size, 8u);
}
