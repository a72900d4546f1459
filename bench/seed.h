// The benchmark library: one database that every benchmark measures on.
//
// 100,000 copies (about two per barcode, some barcodes with ten or more; the
// copies of one barcode share its title and price), 20,000 readers with
// Chinese names, 1,000,000 loans over five years of which 5% are open; copy
// IDs run far past 32767. Built once and cached; each benchmark works on a
// fresh copy of the cached file. The cache carries the seeding tool's
// version and is seeded again when that changes.
#pragma once

#include "data/library.h"

#include <QString>

namespace data {
class Connection;
}

namespace bench {

struct SeedOptions {
    int copies = 100000;
    int readers = 20000;
    int loans = 1000000;
    double openShare = 0.05;
    unsigned seed = 20150614;
};

// Fills an empty library. One transaction; a few seconds.
void seedLibrary(data::Connection& db, const SeedOptions& options = {});

// A fresh copy of the cached benchmark library in a temporary folder that
// lives as long as the process; the cache is built on first use in
// $QINGHE_BENCH_CACHE or build-bench-data/ beside the working directory.
data::Library openBenchLibrary();
QString benchDataDir();  // the folder of the last openBenchLibrary()
// openBenchLibrary() as a school's own file is: the program never gathers the
// engine's statistics (ANALYZE), so the copy goes without those the seeding
// tool gathered, unless QINGHE_BENCH_KEEP_STATS=1 keeps them.
data::Library openBenchLibraryAsKept();

}  // namespace bench
