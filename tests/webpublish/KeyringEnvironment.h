// The keyring the tests of this program see on their session bus.
#pragma once

#include <gtest/gtest.h>

#include <string>

// True in the copy of the program that runs on a session bus without a keyring.
bool RunsWithoutKeyring();
// Runs the current test again in a copy of this program whose session bus has no keyring;
// returns what went wrong there (empty when it passed).
std::string RunThisTestWithoutKeyring();
