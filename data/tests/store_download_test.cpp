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

namespace fs = std::filesystem;

namespace {

bool haveCommand(const char* name) {
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

const char* kServerScript = R"PY(
import http.server, os, ssl, sys
cert, key, portfile = sys.argv[1], sys.argv[2], sys.argv[3]
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path.startswith('/zv/msg/zvevent.php'):
            code, body = 200, b'{"events": [{"id": "e1", "type": "BONUS_GEM"}]}'
        elif self.path.startswith('/big'):
            code, body = 200, b'x' * (9 << 20)
        else:
            code, body = 404, b'<html>not here</html>'
        self.send_response(code)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
srv = http.server.HTTPServer(('127.0.0.1', 0), H)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
with open(portfile + '.tmp', 'w') as f:
    f.write(str(srv.server_address[1]))
os.rename(portfile + '.tmp', portfile)
srv.timeout = 0.5
import time
deadline = time.time() + 120  # never outlives a test run
while time.time() < deadline:
    srv.handle_request()
)PY";

class DownloadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Both tools are installed with the build's dependencies; without them the tests fail.
        setupError_ = "openssl or python3 is not available";
        if (!haveCommand("openssl") || !haveCommand("python3")) return;
        setupError_ = "cannot make the test certificates";
        std::string tmpl = (fs::temp_directory_path() / "data_tls_XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        if (!mkdtemp(buf.data())) return;
        certDir_ = buf.data();
        std::ofstream(certDir_ + "/ext.cnf") << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                                "extendedKeyUsage=serverAuth\n";
        std::string d = certDir_;
        std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        std::string cmds[] = {
            "openssl req -x509" + ec + " -keyout " + d + "/ca.key -out " + d + "/ca.pem -days 2 -subj /CN=TestCA"
                " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=keyCertSign,cRLSign",
            "openssl req -x509" + ec + " -keyout " + d + "/other.key -out " + d + "/other.pem -days 2 -subj /CN=OtherCA"
                " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=keyCertSign,cRLSign",
            "openssl req" + ec + " -keyout " + d + "/srv.key -out " + d + "/srv.csr -subj /CN=127.0.0.1",
            "openssl x509 -req -in " + d + "/srv.csr -CA " + d + "/ca.pem -CAkey " + d + "/ca.key -CAcreateserial -out " +
                d + "/srv.pem -days 2 -extfile " + d + "/ext.cnf",
        };
        for (auto& c : cmds)
            if (std::system((c + " >/dev/null 2>&1").c_str()) != 0) return;
        std::ofstream(certDir_ + "/server.py") << kServerScript;
        setupError_.clear();
        ready_ = true;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        if (!certDir_.empty()) fs::remove_all(certDir_, ec);
        certDir_.clear();
        ready_ = false;
    }

    void SetUp() override {
        ASSERT_TRUE(ready_) << setupError_;
        std::string portFile = certDir_ + "/port";
        fs::remove(portFile);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            setpgid(0, 0);
            std::string script = certDir_ + "/server.py", cert = certDir_ + "/srv.pem", key = certDir_ + "/srv.key";
            execlp("python3", "python3", script.c_str(), cert.c_str(), key.c_str(), portFile.c_str(), (char*)nullptr);
            _exit(127);
        }
        for (int i = 0; i < 200 && !fs::exists(portFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(fs::exists(portFile)) << "the test server did not start";
        std::ifstream(portFile) >> port_;
        ASSERT_GT(port_, 0);
        setDownloadCaFile(certDir_ + "/ca.pem");
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        setDownloadCaFile("");
    }
    std::string url(const std::string& p) const { return "https://127.0.0.1:" + std::to_string(port_) + p; }

    static inline std::string certDir_;
    static inline bool ready_ = false;
    static inline std::string setupError_;
    pid_t pid_ = -1;
    int port_ = 0;
};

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
    EXPECT_EQ(buf.data, "<html>not here</html>");
}

TEST_F(DownloadTest, RefusedConnectionFails) {
    html_context_data buf;
    EXPECT_FALSE(getSeverDataSaveMemory(&buf, "https://127.0.0.1:" + std::to_string(unusedLoopbackPort()) + "/x"));
    EXPECT_EQ(buf.size, 0u);
}

TEST_F(DownloadTest, UntrustedCertificateFails) {
    setDownloadCaFile(certDir_ + "/other.pem");
    html_context_data buf;
    EXPECT_FALSE(getSeverDataSaveMemory(&buf, url("/zv/msg/zvevent.php")));
    EXPECT_EQ(buf.size, 0u);
    // The right authority but the wrong host name is refused as well.
    setDownloadCaFile(certDir_ + "/ca.pem");
    EXPECT_FALSE(getSeverDataSaveMemory(&buf, "https://localhost:" + std::to_string(port_) + "/zv/msg/zvevent.php"));
}

TEST_F(DownloadTest, AnswerLargerThanTheCapFails) {
    html_context_data buf;
    EXPECT_FALSE(getSeverDataSaveMemory(&buf, url("/big")));
    EXPECT_LE(buf.size, kMaxDownloadBytes);
}

// The transfer's write function on its own, without a server.
TEST(DownloadCallbackTest, DownloadCallbackKeepsCountAndBytesInStep) {
    html_context_data buf;
    const char a[] = "abc", b[] = "defgh";
    EXPECT_EQ(callback_write_memory(const_cast<char*>(a), 1, 3, &buf), 3u);
    EXPECT_EQ(callback_write_memory(const_cast<char*>(b), 5, 1, &buf), 5u);
    EXPECT_EQ(buf.size, 8u);
    EXPECT_EQ(buf.data, "abcdefgh");
    EXPECT_EQ(buf.data.c_str()[buf.size], '\0');
    // A chunk beyond the cap stops the transfer and keeps what arrived.
    std::string big(kMaxDownloadBytes, 'x');
    EXPECT_EQ(callback_write_memory(big.data(), 1, big.size(), &buf), 0u);
    EXPECT_EQ(buf.data, "abcdefgh");
    EXPECT_EQ(buf.size, 8u);
}
