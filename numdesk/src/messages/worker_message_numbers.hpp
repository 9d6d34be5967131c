#pragma once
// The numbers of the messages a worker thread sends the window that owns its work; what each
// carries is in progress/worker_messages.hpp.
namespace numdesk {

// Payload LogTextPayload: a text for the window's log or status line.
inline constexpr int WM_WORKER_LOG_TEXT = 32769;
// wparam lower bound, lparam upper bound (32-bit).
inline constexpr int WM_WORKER_SET_RANGE = 32770;
// One step of the progress bar (step size 1).
inline constexpr int WM_WORKER_STEP = 32771;
// wparam position.
inline constexpr int WM_WORKER_SET_POS = 32772;
// wparam amount added to the position.
inline constexpr int WM_WORKER_DELTA_POS = 32773;
// The work is complete: the bar is filled.
inline constexpr int WM_WORKER_DONE = 32774;
// Payload QuestionPayload: the worker waits on its event until the user has answered.
inline constexpr int WM_WORKER_QUESTION = 32775;
// Posted by a worker, so that it never waits for the window; sent on the window's own thread.
// Payload CancelCallbackPayload: called when the user cancels, at once when the user already has.
inline constexpr int WM_WORKER_ADD_CANCEL_CALLBACK = 32776;
// Sent: the result is non-zero when the user has cancelled. Posted by a worker that found its
// cancel flag set. Either way the window then knows that the worker saw the cancel.
inline constexpr int WM_WORKER_QUERY_CANCELED = 32777;
// The worker has ended.
inline constexpr int WM_WORKER_FINISHED = 32778;
// A second number for WM_WORKER_DELTA_POS, which the Run page takes as the first.
inline constexpr int kWorkerDeltaPosToo = 32779;
// Payload DataStringPayload: a data text for the window (the run log's CSV lines).
inline constexpr int WM_WORKER_STRING = 32780;
// Payload LogTextPayload naming a piece of work that takes long and shows no steps meanwhile:
// wparam 1 when it starts, 0 when it ends.
inline constexpr int WM_WORKER_BUSY = 32781;

// Whether an event of this type is a worker's message: the numbers from WM_WORKER_LOG_TEXT to
// WM_WORKER_BUSY, the one left between them (32779) included.
constexpr bool IsWorkerMessage(int type) {
  return type >= WM_WORKER_LOG_TEXT && type <= WM_WORKER_BUSY;
}

}  // namespace numdesk
