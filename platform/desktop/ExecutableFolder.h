// The folder the running program was started from, with a trailing "/"
// (empty when the system cannot tell), for finding files installed beside it.
#pragma once

#include <string>

std::string ExecutableFolder();
