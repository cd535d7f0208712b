// Variables this process sets for the libraries it loads, kept out of the programs it starts: the
// web browser of the sign-in, frpc and a restarted copy of the application get the environment the
// user started us with.
#pragma once
#include <string>
#include <vector>

namespace murvex::shell {

// Sets name=value for this process, unless the user's environment already names it (the user's
// choice stands and is passed on). Only while no other thread runs: setenv races with any getenv.
void set_own_variable(const char* name, const char* value);

// The names that set_own_variable set.
std::vector<std::string> own_variable_names();

// This process's environment without the variables that set_own_variable set: a null-terminated
// array of pointers into environ, valid while the environment is not changed.
std::vector<char*> child_environment();

}  // namespace murvex::shell
