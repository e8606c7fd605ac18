// Texts the user reads, written in French in the source and looked up in the interface's
// translation at each call (English when the user chose it). Safe from any thread.
#pragma once

#include <string>

// The text in the interface's language. The translation tools find every call written with
// literal arguments: TrText("Context", "Texte français").
std::string TrText(const char *context, const char *french);
