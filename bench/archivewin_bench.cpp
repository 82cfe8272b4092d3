// The archive window over an archive of 10,000 records of 20 fields, opened
// under an MDI main window until its first screen is painted, beside reading
// every record through the archive object alone. Best of three each. Prints
// figures, asserts nothing; a run that fails ends non-zero.
//   archivewin_bench [--records N]   (10,000 by default)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "BenchBlanks.h"
#include "BenchWindow.h"
#include "blanks/ArchiveWindow.h"
#include "core/TBufferedFile.h"

int main(int argc, char** argv) {
  int records = 10000;
  for (int i = 1; i + 1 < argc; ++i)
    if (!strcmp(argv[i], "--records")) records = atoi(argv[i + 1]);

  // The blank's header: FIELD0 identifies a copy, FIELD1 and FIELD2 are shown beside, with date and time.
  const std::string blank = bench::TempFile("archivewin_bench.blw"), archive = bench::TempFile("archivewin_bench.bar");
  {
    TBlankHeader h(nullptr, "Part", "Title");
    h.Archive = archive, h.Ident1 = "FIELD0", h.Idents[0] = "FIELD1", h.Idents[1] = "FIELD2", h.StampOptions = 3;
    TBufferedFile* f = TBufferedFile::Create(blank, fmCreate);
    if (!f || h.Store(*f)) return 1;
    f->Close();
    delete f;
    std::string bytes;
    for (int i = 0; i < records; ++i) {
      TArchiveRecord r;
      r.Date = DayNum(45000 + i % 365), r.Time = i;
      for (int k = 0; k < 20; ++k) {
        TFieldValue v;
        v.Type = 0, v.Name = "FIELD" + std::to_string(k);
        v.Lines = std::vector<std::string>{"value " + std::to_string((i * 7919 + k) % records)};
        r.Values.push_back(v);
      }
      bytes += EncodeArchiveRecord(r);
    }
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
  }

  bench::BenchApp app;
  bench::OpenBenchFrame(app);
  int32_t rows = 0;
  double windowMs = bench::Best("archivewin_bench", [&] {
    TArchiveParams params{archive, blank, nullptr};
    TArchiveFrame* frame = TArchiveFrame::Create(nullptr, false, params);
    if (!frame || !frame->ShowInMain()) return false;
    UpdateWindow(frame->Window);
    UpdateWindow(frame->Grid->Window);
    rows = frame->Table()->RowCount();
    TUiObject::Free(frame);
    bench::Pump();
    return rows == records;
  });
  size_t read = 0;
  double readMs = bench::Best("archivewin_bench", [&] {
    auto a = TBlankArchive::Create(archive);
    if (!a) return false;
    read = a->ReadAll().size();
    return read == size_t(records);
  });

  printf("archivewin_bench: an archive of %d records of 20 fields\n", records);
  printf("  archive window opened, first screen painted: %.1f ms (%d rows)\n", windowMs, int(rows));
  printf("  every record read through the archive:       %.1f ms\n", readMs);
  printf("  ratio: %.2f (goal at most 1.5)\n", windowMs / std::max(readMs, 0.001));
  return 0;
}
