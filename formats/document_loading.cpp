/*
 * Builds the small pieces that a document load combines. The first is random access to a file
 * through positional reads, which retries interrupted reads and fails on a short read. The second
 * is the format probe over the buffer's first fill; a memory load's probe reads the block itself
 * instead of the file. The third is a per-block hook that converts a text file's coding to ANSI.
 */
#include "formats/document_loading.h"

#include <cerrno>
#include <unistd.h>

#include "platform/file_system.h"
#include "formats/codings.h"

TReadAt MakeFileReadAt(int fd) {
  return [fd](int64_t offset, void* dest, int count) {
    if (offset < 0 || count < 0) return false;
    int done = 0;
    while (done < count) {
      ssize_t n = sysfiles::FileSystem().ReadAt(fd, static_cast<char*>(dest) + done, static_cast<size_t>(count - done), offset + done);
      if (n < 0 && errno == EINTR) continue;
      // A read of zero bytes means end of file before Count bytes arrived, so the request fails
      // instead of looping forever.
      if (n <= 0) return false;
      done += static_cast<int>(n);
    }
    return true;
  };
}

TFormatProbe MakeFormatProbe(const TLoadBuffer& buffer, TReadAt fileReadAt) {
  TFormatProbe probe;
  probe.Head = buffer.Data();
  probe.HeadCount = buffer.Count();
  probe.DataSize = buffer.DataSize();
  probe.ReadAt = buffer.FromMemory() ? MakeMemoryReadAt(buffer.Data(), buffer.DataSize()) : std::move(fileReadAt);
  return probe;
}

TLoadBuffer::BlockHook MakeCodingHook(const TCodingManager& codings, int format) {
  // ANSI text, formats before it and numbers past the manager's formats need no conversion and get
  // an empty hook.
  if (format <= dfAnsiText || format >= codings.FormatCount()) return {};
  int coding = TCodingManager::FormatToCoding(format);
  const TCodingManager* m = &codings;
  return [m, coding](uint8_t* block, int count, int64_t) { m->ConvertBuffer(block, count, 0, coding); };
}
