#pragma once
// An engine's error reply, turned into the exception that its error code stands for.
#include <string>

#include "protocol/numerel.pb.h"

namespace numdesk {

// `text`, then "\r\n" and the note "message" in the user's words (UserWords) when the error
// has one and anything of it is left.
std::string MessageWithNote(const std::string& text, const numerel::Error& error);

// Returns when the reply holds no error; otherwise throws Cos::ParseError,
// FileEncryptedException, PermissionDeniedException, InternalErrorException,
// DeviceErrorException or TiffHistoryException by the error's code. A code that this desktop
// does not know is an InternalErrorException too: the request failed all the same.
void translateEngineError(const numerel::ResponseWrapper& reply);

}  // namespace numdesk
