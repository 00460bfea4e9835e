#pragma once
// A TCP proxy on 127.0.0.1 in front of a PostgreSQL server, for tests of what a desk does when
// the server's answers are held: it passes every byte both ways and, once told, holds the
// server's messages that follow an ErrorResponse until released (the ReadyForQuery a client
// needs to end its statement). The connection string through it must ask for neither TLS nor
// GSS encryption (sslmode=disable gssencmode=disable), so that the server's bytes are plain
// messages from the first.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class TPostgresProxy {
 public:
  explicit TPostgresProxy(uint16_t serverPort);
  // Releases what is held and closes every connection.
  ~TPostgresProxy();
  TPostgresProxy(const TPostgresProxy&) = delete;
  TPostgresProxy& operator=(const TPostgresProxy&) = delete;

  uint16_t Port() const { return port_; }
  // From now on, what the server sends after an ErrorResponse is held.
  void HoldAfterError();
  // Sends what was held and holds nothing more.
  void Release();

 private:
  void Accept();
  void Serve(int client);
  // Passes the server's messages to the client one by one, holding as told.
  void PassServerMessages(int server, int client);

  const uint16_t serverPort_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::mutex lock_;
  std::condition_variable released_;
  bool holdAfterError_ = false;
  bool holding_ = false;
  bool stopping_ = false;
  std::vector<int> sockets_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};
