#pragma once
// An I/O error in the words a user reads: what went wrong, without the error's number.
#include <string>

#include "platform/io_error.hpp"

namespace platform {

// The system's message for a system error ("Permission denied"), else the error's own text or
// its kind's description, starting with a capital and without a full stop, so that it can end
// a sentence or stand in parentheses. IoError::text() stays as it is for the engine's notes.
std::string user_text(const IoError& error);

}  // namespace platform
