#pragma once
// The checker's page counting over the engine pool: a request goes out whenever an engine is
// idle, every reply is taken as it comes, and failures are asked about in file order.
#include <QStringList>

#include <cstdint>
#include <vector>

namespace numdesk {

class EnginePool;
class ProgressReporter;

// Sets `counts` to one page count per file, in file order; a file that failed, and that the
// user skipped, counts 0. A failure is asked about; when the user cancels instead, the loop
// ends at once and every request still in flight gives up its engine. A cancel without a
// question stops new counts and awaits those in flight, within the pool's silence bound.
// Throws NoEngineException, asking nothing more, once the pool has no engine left to count
// with: that is no file's failure.
void CountPagesLoop(ProgressReporter& reporter, EnginePool& pool, const QStringList& files,
                    std::vector<std::uint32_t>& counts);

}  // namespace numdesk
