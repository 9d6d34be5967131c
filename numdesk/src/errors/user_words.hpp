#pragma once
// An engine's error note in the words a user reads: the note lists every cause of a failure,
// outermost first, and some of them are the engine's own (the functions and system calls it
// was in, error numbers, the types it expected). Those go; what is left reads as sentences.
#include <chrono>
#include <string>
#include <string_view>

namespace numdesk {

// The note's lines that tell the user something, each a sentence: a line that names a function
// or a system call ("save_changes()", "access(/a.pdf, W_OK)"), is a name of the code's own
// ("write_changes") or the engine's text form of an error ("error_code: Corrupt") is left out; "
// (os error 13)" and a type mismatch are cut off a line; times in milliseconds become seconds; a
// line starts with a capital and ends with a full stop. A repeated line is said once. Lines end
// with "\r\n", as in the note; the result is empty when nothing is left.
std::string UserWords(std::string_view note);

// "1 second", "30 seconds", "2.5 seconds".
std::string SecondsText(std::chrono::milliseconds time);

}  // namespace numdesk
