#pragma once
// The service files that libpq reads for a service= setting, in its order: the user's, then the
// system's. Where they lie is the system's convention (and, for the system's, the build's).
#include <filesystem>
#include <vector>

std::vector<std::filesystem::path> PostgresServiceFiles();
