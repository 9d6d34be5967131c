#pragma once
// Thrown on a worker thread when the user has cancelled its work. It derives from nothing, so
// handlers for the std::exception family let it pass on to the worker's own cancel handling.
namespace numdesk {

class UserCanceledException {};

}  // namespace numdesk
