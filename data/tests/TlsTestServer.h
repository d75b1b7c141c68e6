// A local HTTPS server for download tests: a certificate authority and a server certificate
// for 127.0.0.1 made at run time with openssl, and a small python3 server that answers each
// path from a routes file the test writes (code, body, a stall before the body) and logs
// every request line. Tests skip when openssl or python3 is missing.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tls_test {

inline bool haveCommand(const char* name) {
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// routes.json: {"/path": {"code": 200, "body": "...", "repeat": n (n times "x" instead of
// body), "stall": seconds before the body}}; a path not listed answers 404 with a body.
inline const char* kServerScript = R"PY(
import http.server, json, os, ssl, sys, threading, time
cert, key, portfile, routes, log = sys.argv[1:6]
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log, 'a') as f:
            f.write(self.path + '\n')
        try:
            with open(routes) as f:
                table = json.load(f)
        except Exception:
            table = {}
        r = table.get(self.path.split('?')[0])
        if r is None:
            code, body, stall = 404, b'<html>not here</html>', 0
        else:
            code = r.get('code', 200)
            body = b'x' * r['repeat'] if 'repeat' in r else r.get('body', '').encode()
            stall = r.get('stall', 0)
        self.send_response(code)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        if stall:
            self.wfile.flush()
            time.sleep(stall)
        try:
            self.wfile.write(body)
        except Exception:
            pass
    def log_message(self, *args):
        pass
srv = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
srv.daemon_threads = True
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
with open(portfile + '.tmp', 'w') as f:
    f.write(str(srv.server_address[1]))
os.rename(portfile + '.tmp', portfile)
# Gone even when the test dies, and later than the slowest run using it (the sanitizer play-through).
threading.Timer(900, lambda: os._exit(0)).start()
srv.serve_forever()
)PY";

class TlsTestServer {
public:
    // Makes the certificates once per test suite; false when the tools are missing.
    bool prepare() {
        if (ready_) return true;
        if (!haveCommand("openssl") || !haveCommand("python3")) return false;
        std::string tmpl = (std::filesystem::temp_directory_path() / "tls_test_XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        if (!mkdtemp(buf.data())) return false;
        dir_ = buf.data();
        std::ofstream(dir_ + "/ext.cnf") << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                            "extendedKeyUsage=serverAuth\n";
        const std::string& d = dir_;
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
            if (std::system((c + " >/dev/null 2>&1").c_str()) != 0) return false;
        std::ofstream(dir_ + "/server.py") << kServerScript;
        ready_ = true;
        return true;
    }
    void cleanup() {
        stop();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
        dir_.clear();
        ready_ = false;
    }

    // Starts the server (routes and log emptied); false when it did not come up.
    bool start() {
        if (!ready_) return false;
        std::string portFile = dir_ + "/port";
        std::filesystem::remove(portFile);
        std::ofstream(dir_ + "/log", std::ios::trunc).flush();
        setRoutes("{}");
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            setpgid(0, 0);
            std::string script = dir_ + "/server.py", cert = dir_ + "/srv.pem", key = dir_ + "/srv.key",
                        routes = dir_ + "/routes.json", log = dir_ + "/log";
            execlp("python3", "python3", script.c_str(), cert.c_str(), key.c_str(), portFile.c_str(), routes.c_str(),
                   log.c_str(), (char*)nullptr);
            _exit(127);
        }
        for (int i = 0; i < 200 && !std::filesystem::exists(portFile); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!std::filesystem::exists(portFile)) return false;
        std::ifstream(portFile) >> port_;
        return port_ > 0;
    }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

    void setRoutes(const std::string& json) {
        std::ofstream(dir_ + "/routes.json.tmp", std::ios::trunc) << json;
        std::filesystem::rename(dir_ + "/routes.json.tmp", dir_ + "/routes.json");
    }
    // The request lines (path and query) seen so far.
    std::vector<std::string> requests() const {
        std::vector<std::string> out;
        std::ifstream f(dir_ + "/log");
        for (std::string line; std::getline(f, line);) out.push_back(line);
        return out;
    }
    std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }
    std::string url(const std::string& p) const { return base() + p; }
    std::string caFile() const { return dir_ + "/ca.pem"; }
    std::string otherCaFile() const { return dir_ + "/other.pem"; }
    int port() const { return port_; }

private:
    std::string dir_;
    bool ready_ = false;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace tls_test
