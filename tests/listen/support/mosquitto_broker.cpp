#include "listen/support/mosquitto_broker.hpp"

#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace listening::testing {

namespace {

namespace fs = std::filesystem;

// Runs a tool to its end; false, with what it said, when it failed.
bool runTool(std::vector<std::string> argv, const fs::path& directory, std::string& error) {
  const std::string name = argv[0];
  BackgroundProcess tool(std::move(argv), directory);
  if (tool.wait(30s) == 0) return true;
  error = name + " failed: " + tool.err();
  return false;
}

bool accepting(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

}  // namespace

MosquittoBroker::MosquittoBroker(const fs::path& directory)
    : directory_(directory / "broker") {
  choosePorts();
  fs::create_directories(directory_);
  // The throw-away CA and the broker's certificate for 127.0.0.1, on elliptic curves, which are quick to make.
  std::ofstream(directory_ / "server.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
  const std::vector<std::string> curve{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  std::vector<std::string> ca{"openssl", "req", "-x509"};
  ca.insert(ca.end(), curve.begin(), curve.end());
  ca.insert(ca.end(), {"-keyout", "ca.key", "-out", "ca.crt", "-days", "2", "-subj", "/CN=Orvanne test CA"});
  std::vector<std::string> request{"openssl", "req"};
  request.insert(request.end(), curve.begin(), curve.end());
  request.insert(request.end(), {"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"});
  made_ = runTool(ca, directory_, error_) && runTool(request, directory_, error_) &&
          runTool({"openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                   "-CAcreateserial", "-out", "server.crt", "-days", "2", "-extfile", "server.ext"},
                  directory_, error_) &&
          runTool({"mosquitto_passwd", "-b", "-c", "passwords", "listener", "door-bell"}, directory_, error_) &&
          runTool({"mosquitto_passwd", "-b", "passwords", "watcher", "smoke-alarm"}, directory_, error_);
  std::ofstream(directory_ / "listener.password") << "door-bell\n";
}

void MosquittoBroker::writeConfiguration() const {
  std::ofstream(directory_ / "mosquitto.conf")
      // Started as root, the broker would change to its own user, who cannot read the test's files.
      << "user " << ::getpwuid(::geteuid())->pw_name << "\n"
      << "allow_anonymous false\n"
      << "password_file " << (directory_ / "passwords").string() << "\n"
      << "persistence true\npersistence_location " << directory_.string() << "/\n"
      << "log_dest stderr\nlog_type error\nlog_type warning\nlog_type notice\n"
      << "listener " << port_ << " 127.0.0.1\n"
      << "listener " << tlsPort_ << " 127.0.0.1\n"
      << "cafile " << (directory_ / "ca.crt").string() << "\n"
      << "certfile " << (directory_ / "server.crt").string() << "\n"
      << "keyfile " << (directory_ / "server.key").string() << "\n";
}

void MosquittoBroker::choosePorts() {
  port_ = freeLoopbackPort();
  do tlsPort_ = freeLoopbackPort();
  while (tlsPort_ == port_);
}

bool MosquittoBroker::start() {
  if (!made_) return false;
  // A port found free may be taken by another test before the broker binds it. On the first start the broker
  // then moves to other ports; a later start keeps its own, which the clients reconnect to.
  for (int attempt = 0; attempt < 5; ++attempt) {
    writeConfiguration();
    broker_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"mosquitto", "-c", (directory_ / "mosquitto.conf").string()}, directory_);
    // Another's listener accepts too: the broker's own word that a port is taken decides.
    const auto refused = [&] { return broker_->err().find("Address already in use") != std::string::npos; };
    const bool accepted = eventually(
        [&] { return !broker_->running() || refused() || (accepting(port_) && accepting(tlsPort_)); }, 10s);
    if (accepted && !refused() && broker_->running()) {
      started_ = true;
      return true;
    }
    if (started_ || !refused()) return false;
    choosePorts();
  }
  return false;
}

void MosquittoBroker::stop() {
  if (!broker_) return;
  broker_->signal(SIGTERM);
  broker_->wait(10s);
}

BrokerWatcher::BrokerWatcher(const MosquittoBroker& broker, const fs::path& directory, const std::string& filter) {
  process_ = std::make_unique<BackgroundProcess>(
      std::vector<std::string>{"stdbuf", "-oL", "mosquitto_sub", "-h", "127.0.0.1", "-p", std::to_string(broker.port()), "-u",
                               "watcher", "-P", "smoke-alarm", "-i", "orvanne-test-watcher", "-c", "-q", "1", "-d",
                               "-t", filter, "-F", "%r|%t|%p"},
      directory);
}

std::vector<std::string> BrokerWatcher::lines() const {
  std::vector<std::string> lines;
  std::istringstream in(process_->out());
  std::string line;
  while (std::getline(in, line)) {
    // The debug lines (-d, for the SUBACK) go to standard output too; the messages are the lines with '|'.
    if (line.size() > 2 && (line[0] == '0' || line[0] == '1') && line[1] == '|') lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> BrokerWatcher::payloads(const std::string& topic) const {
  std::vector<std::string> found;
  for (const std::string& line : lines()) {
    const std::size_t bar = line.find('|', 2);
    if (line.substr(2, bar - 2) == topic) found.push_back(line.substr(bar + 1));
  }
  return found;
}

std::vector<uint64_t> eventIds(const std::vector<std::string>& payloads) {
  std::vector<uint64_t> ids;
  for (const std::string& p : payloads) {
    const nlohmann::json json = nlohmann::json::parse(p, nullptr, false);
    if (json.is_object() && json.contains("id")) ids.push_back(json["id"].get<uint64_t>());
  }
  return ids;
}

}  // namespace listening::testing
