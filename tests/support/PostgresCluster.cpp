/*
 * Runs a PostgreSQL server of the tests' own through initdb and pg_ctl child processes and talks
 * to it through libpq. A new cluster goes through Make, which prepares the folders, starts the
 * server and writes the port file last, so that file marks a finished cluster and lets a later
 * process take it over. Start, Stop and Kill keep running_ in step with the server. SharedDatabase
 * puts a new database for each call into one cluster per process. Failed programs and failed SQL
 * come out as std::runtime_error.
 */
#include "PostgresCluster.h"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "PmsTestClient.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

const fs::path ServerPrograms = "/usr/lib/postgresql/15/bin";

// The user the server runs as when the tests run as root; none otherwise.
const passwd* ServerUser() {
  // Null means no change of user: the programs then run as whoever runs the tests.
  if (geteuid() != 0) return nullptr;
  const passwd* user = getpwnam("postgres");
  if (user == nullptr) throw std::runtime_error("the tests run as root and there is no user postgres");
  return user;
}

// Runs a server program to its end, as the server's user; throws when it fails.
// How often the server is started on another port when another program took its port first.
constexpr int PortAttempts = 5;

void RunProgram(const std::vector<std::string>& arguments) {
  // The user and the argument array are prepared before the fork, since looking up a user and
  // growing a vector may allocate or take locks, which the child must not do.
  const passwd* user = ServerUser();
  std::vector<char*> argv;
  // execv wants char* but does not change the text. The pointers borrow from arguments, which
  // outlives the call.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // Groups go first and the user last: after setuid the child is no longer root and could not
    // change its groups.
    if (user != nullptr &&
        (setgroups(0, nullptr) != 0 || setgid(user->pw_gid) != 0 || setuid(user->pw_uid) != 0))
      _exit(126);
    // Their chatter would hide the test's own output. Only async-signal-safe calls after fork.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet < 0 || dup2(quiet, STDOUT_FILENO) < 0) _exit(125);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  // A signal can interrupt the wait with EINTR; the child is then still to be collected, so the
  // wait is repeated.
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  // A child ended by a signal counts as failed too, as do the child's own exits with 125, 126 and
  // 127.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string command;
    for (const std::string& argument : arguments) command += argument + " ";
    throw std::runtime_error("failed: " + command);
  }
}

}  // namespace

TPostgresCluster::TPostgresCluster() {
  std::string pattern = (fs::temp_directory_path() / "zrd-pg-XXXXXX").string();
  // mkdtemp replaces the XXXXXX inside pattern, so pattern holds the real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  folder_ = pattern;
  Make();
}

TPostgresCluster::TPostgresCluster(const fs::path& folder, bool keep) : keep_(keep), folder_(folder) {
  // The port file stands for a running server: with it nothing is started and running_ is simply
  // set, so that this object can stop a server another process started.
  if (!fs::exists(folder_ / "port")) {
    fs::create_directories(folder_);
    Make();
    return;
  }
  dataFolder_ = folder_ / "data";
  socketFolder_ = folder_ / "socket";
  port_ = static_cast<uint16_t>(std::stoi(ReadFileBytes(folder_ / "port")));
  running_ = true;
}

// The folder must exist already. It changes owner before initdb runs, because initdb runs as the
// server's user and creates the data folder inside it.
void TPostgresCluster::Make() {
  dataFolder_ = folder_ / "data";
  socketFolder_ = folder_ / "socket";
  fs::create_directory(socketFolder_);
  if (const passwd* user = ServerUser()) {
    // The server's user must reach its folders; the data folder it makes itself.
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    if (chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0 ||
        chown(socketFolder_.c_str(), user->pw_uid, user->pw_gid) != 0)
      throw std::runtime_error("cannot give the cluster's folder to postgres");
  }
  // --no-locale also leaves the server's messages untranslated, which the search of the log below
  // depends on.
  RunProgram({(ServerPrograms / "initdb").string(), "--pgdata=" + dataFolder_.string(), "--username=zrd",
              "--auth=trust", "--encoding=UTF8", "--no-locale", "--no-sync"});
  // Another program may take the port before the server binds it: the server then tries another.
  for (int attempt = 1;; ++attempt) {
    // Attempts 1 to 4 go round again when the port was taken; the fifth failure, or one for
    // another reason, is thrown on.
    port_ = FreePort();
    try {
      Start();
      break;
    } catch (const std::runtime_error&) {
      const bool taken = ReadFileBytes(folder_ / "server.log").find("Address already in use") != std::string::npos;
      if (!taken || attempt == PortAttempts) throw;
    }
  }
  WriteFileBytes(folder_ / "port", std::to_string(port_));
}

// No exception may leave a destructor, so a failed Stop is swallowed and remove_all reports into
// an error code.
TPostgresCluster::~TPostgresCluster() {
  if (keep_) return;
  try {
    Stop();
  } catch (const std::exception&) {
    // The folder goes all the same; a server left running ends with its files gone.
  }
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

void TPostgresCluster::Start() {
  // --wait returns once the server accepts connections, so callers may connect at once. The port
  // is given on the command line, which keeps a restart on port_. fsync=off saves time, and a
  // killed server still recovers, since its writes have reached the system.
  RunProgram({(ServerPrograms / "pg_ctl").string(), "start", "--wait", "--silent",
              "--pgdata=" + dataFolder_.string(), "--log=" + (folder_ / "server.log").string(),
              "--options=-c listen_addresses=127.0.0.1 -c port=" + std::to_string(port_) +
                  " -c unix_socket_directories=" + socketFolder_.string() + " -c fsync=off"});
  running_ = true;
}

void TPostgresCluster::Stop() {
  // Makes Stop harmless after an earlier Stop or a Kill, as when the destructor follows one of
  // them.
  if (!running_) return;
  RunProgram({(ServerPrograms / "pg_ctl").string(), "stop", "--wait", "--silent", "--mode=fast",
              "--pgdata=" + dataFolder_.string()});
  running_ = false;
}

// The first line of postmaster.pid is the server's process number; its children are the processes
// whose PPid equals it. The list is complete before the first signal goes out, because children of
// a killed server get another parent and would no longer match.
void TPostgresCluster::SignalAll(int signal) const {
  std::ifstream lockFile(dataFolder_ / "postmaster.pid");
  pid_t server = 0;
  if (!(lockFile >> server) || server <= 0) throw std::runtime_error("the server's process is not known");
  std::vector<pid_t> processes{server};
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    std::ifstream status(entry.path() / "status");
    // In "PPid:\t1234" the number is read from offset 5, and atoi skips the tab. Entries of /proc
    // that are not processes have no such line and add nothing.
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("PPid:") && std::atoi(line.c_str() + 5) == server)
        processes.push_back(std::atoi(entry.path().filename().c_str()));
  }
  for (const pid_t process : processes) kill(process, signal);
}

void TPostgresCluster::Kill() {
  SignalAll(SIGKILL);
  // Gone once nothing holds the data folder's shared memory: the lock file's process is dead.
  std::ifstream lockFile(dataFolder_ / "postmaster.pid");
  // A killed server cannot remove its lock file, so the number is still there to read. Signal 0
  // sends nothing and only tells whether the process exists.
  pid_t server = 0;
  lockFile >> server;
  while (kill(server, 0) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  running_ = false;
}

// A frozen server cannot act on a shutdown request, so Thaw belongs before Stop.
void TPostgresCluster::Freeze() { SignalAll(SIGSTOP); }

void TPostgresCluster::Thaw() { SignalAll(SIGCONT); }

std::string TPostgresCluster::ConnectionString(const std::string& database) const {
  return "host=127.0.0.1 port=" + std::to_string(port_) + " user=zrd dbname=" + database;
}

// A connection needs an existing database, so the new one is created from "postgres". The name
// enters the SQL unquoted and is folded to lower case there but not in the connection string: it
// must be a plain lower-case identifier.
void TPostgresCluster::CreateDatabase(const std::string& database, const fs::path& schemaFile) {
  TPostgresConnection(ConnectionString("postgres")).Execute("create database " + database);
  if (!schemaFile.empty()) TPostgresConnection(ConnectionString(database)).Execute(ReadFileBytes(schemaFile));
}

// The grant reaches only tables that exist at this moment, so the schema must be loaded first.
// Roles belong to the whole cluster: a second role of the same name fails, even for another
// database.
void TPostgresCluster::AddPasswordRole(const std::string& role, const std::string& password,
                                       const std::string& database) {
  TPostgresConnection(ConnectionString(database))
      .Execute("create role " + role + " login password '" + password + "'; grant select, insert, update on all "
               "tables in schema public to " + role);
  // The first matching line decides: this role's line goes before the others.
  const fs::path rules = dataFolder_ / "pg_hba.conf";
  WriteFileBytes(rules, "host all " + role + " 127.0.0.1/32 scram-sha-256\n" + ReadFileBytes(rules));
  // The running server keeps its old rules until it is told to reload them.
  RunProgram({(ServerPrograms / "pg_ctl").string(), "reload", "--silent", "--pgdata=" + dataFolder_.string()});
}

namespace {

TPostgresCluster& SharedCluster() {
  // Made once, at the first call, and destroyed at process exit. An empty variable counts as
  // unset; with a named folder, keep is true and the server outlives the process.
  static const std::unique_ptr<TPostgresCluster> cluster = [] {
    const char* folder = std::getenv("ZRD_SHARED_POSTGRES");
    return folder != nullptr && *folder != '\0' ? std::make_unique<TPostgresCluster>(folder, true)
                                                 : std::make_unique<TPostgresCluster>();
  }();
  return *cluster;
}

}  // namespace

std::string SharedDatabase(const fs::path& schemaFile) {
  // Unique among the processes that share the cluster at once.
  static int made = 0;
  // The second call in process 4321 gives "t4321_2". The leading letter makes it a valid unquoted
  // name.
  const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++made);
  SharedCluster().CreateDatabase(name, schemaFile);
  return SharedCluster().ConnectionString(name);
}

uint16_t SharedPostgresPort() { return SharedCluster().Port(); }

TPostgresConnection::TPostgresConnection(const std::string& connectionString)
    : connection_(PQconnectdb(connectionString.c_str())) {
  if (PQstatus(connection_) != CONNECTION_OK) {
    // libpq returns a connection object even for a failed attempt. It is freed here because the
    // destructor does not run when the constructor throws, and the message is copied first because
    // it belongs to that object.
    const std::string message = PQerrorMessage(connection_);
    PQfinish(connection_);
    throw std::runtime_error(message);
  }
}

TPostgresConnection::~TPostgresConnection() { PQfinish(connection_); }

void TPostgresConnection::Execute(const std::string& sql) { Rows(sql); }

// Execute comes through here too: a command without rows gives an empty list. With several
// statements in sql, PQexec returns the last one's result, or the error that ended the run.
std::vector<std::vector<std::string>> TPostgresConnection::Rows(const std::string& sql) {
  PGresult* result = PQexec(connection_, sql.c_str());
  const ExecStatusType status = PQresultStatus(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    const std::string message = PQresultErrorMessage(result);
    PQclear(result);
    throw std::runtime_error(message);
  }
  std::vector<std::vector<std::string>> rows;
  for (int row = 0; row < PQntuples(result); ++row) {
    std::vector<std::string>& values = rows.emplace_back();
    // PQgetvalue gives an empty string for a null, so only PQgetisnull tells it from empty text.
    for (int column = 0; column < PQnfields(result); ++column)
      values.push_back(PQgetisnull(result, row, column) ? "NULL" : PQgetvalue(result, row, column));
  }
  PQclear(result);
  return rows;
}
