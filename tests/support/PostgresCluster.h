#pragma once
// A throwaway PostgreSQL server for tests: a cluster made with initdb in a temporary folder,
// listening on 127.0.0.1 on a free port and on a socket folder of its own, stopped and removed
// when the object goes. When the tests run as root (as CI does) the server runs as the
// unprivileged system user "postgres", since PostgreSQL refuses to run as root. The server's
// programs come from Debian's postgresql package.
#include <filesystem>
#include <string>
#include <vector>

class TPostgresCluster {
 public:
  // Makes the cluster (superuser "zrd", no password for local connections) and starts it.
  TPostgresCluster();
  // The cluster in folder: made and started there when the folder holds none, else the one
  // already running there. keep: the server runs on and the folder stays when the object goes;
  // otherwise both go.
  TPostgresCluster(const std::filesystem::path& folder, bool keep);
  ~TPostgresCluster();
  TPostgresCluster(const TPostgresCluster&) = delete;
  TPostgresCluster& operator=(const TPostgresCluster&) = delete;

  // Stops the server (fast shutdown: open connections are ended) and starts it again on the
  // same port.
  void Stop();
  void Start();
  // A crash: the server and all its processes are killed (SIGKILL) at once; Start brings it
  // back, recovering from its write-ahead log.
  void Kill();
  // The server and all its processes stopped (SIGSTOP) and continued (SIGCONT): connections
  // are accepted by the system but nothing answers meanwhile.
  void Freeze();
  void Thaw();

  uint16_t Port() const { return port_; }
  // A libpq connection string for a database of the cluster over TCP.
  std::string ConnectionString(const std::string& database) const;

  // Makes a login role that must give its password over TCP, with every right on the tables of
  // the database.
  void AddPasswordRole(const std::string& role, const std::string& password, const std::string& database);

  // Creates a database and, unless schemaFile is empty, runs the schema file in it.
  void CreateDatabase(const std::string& database, const std::filesystem::path& schemaFile);

 private:
  // Makes the folder's cluster and starts it on a free port, noted in the folder.
  void Make();

  bool keep_ = false;
  std::filesystem::path folder_;
  std::filesystem::path dataFolder_;
  std::filesystem::path socketFolder_;
  // Sends the signal to the server and every process it started.
  void SignalAll(int signal) const;

  uint16_t port_ = 0;
  bool running_ = false;
};

// The cluster that a test program's cases share: the one the CTest fixture started in the folder
// that ZRD_SHARED_POSTGRES names, or else one of the process's own, made at first use. Each
// caller gets a database of its own, made from the schema file (none when it is empty); its
// connection string. For cases that never stop, freeze or reconfigure the server.
std::string SharedDatabase(const std::filesystem::path& schemaFile);
uint16_t SharedPostgresPort();

// A libpq connection of a test; throws std::runtime_error on any error.
class TPostgresConnection {
 public:
  explicit TPostgresConnection(const std::string& connectionString);
  ~TPostgresConnection();
  TPostgresConnection(const TPostgresConnection&) = delete;
  TPostgresConnection& operator=(const TPostgresConnection&) = delete;

  void Execute(const std::string& sql);
  // Every row of a select, each column as text ("NULL" for an empty one).
  std::vector<std::vector<std::string>> Rows(const std::string& sql);

 private:
  struct pg_conn* connection_ = nullptr;
};
