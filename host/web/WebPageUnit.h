#pragma once
// The page that GET / answers with: buttons that send the run mode's requests to /request and
// show the reply (and, for the police door, the guest's name and photo).
#include <string_view>

std::string_view WebPage();
