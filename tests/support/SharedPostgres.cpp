// zrd_shared_postgres: starts or stops the PostgreSQL cluster that a test program's cases share
// (the CTest fixture's set-up and clean-up).
//
//   zrd_shared_postgres start|stop FOLDER
//
// start makes a new cluster in FOLDER (removing one a broken run left there) and leaves it
// running; stop stops it and removes FOLDER.
#include <filesystem>
#include <iostream>
#include <string>

#include "PostgresCluster.h"

int main(int argc, char** argv) {
  const std::string action = argc == 3 ? argv[1] : "";
  if (action != "start" && action != "stop") {
    std::cerr << "usage: zrd_shared_postgres start|stop FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[2];
  try {
    if (std::filesystem::exists(folder / "port")) TPostgresCluster(folder, false);  // stops and removes
    std::filesystem::remove_all(folder);
    if (action == "start") TPostgresCluster(folder, true);
  } catch (const std::exception& error) {
    std::cerr << "zrd_shared_postgres: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
