/*
 * Each entry builds a headless document from raw bytes with one reader and returns the problem
 * text from ValidateDocument, empty when the result is consistent. The RTF entry goes further:
 * whatever it reads it writes back to memory as RTF, reads again into a second document and
 * validates that, prefixing where each failure arose. The Word and Write entries set
 * dsWholeDocument, read from memory and check only the resulting document; the readers' own
 * success and error text are ignored, so damaged input that still leaves a valid document passes.
 */
#include "fuzz/document_reader_entries.h"

#include <string_view>

#include "foundation/flexible_string.h"
#include "document/document.h"
#include "formats/document_load.h"
#include "formats/document_save.h"
#include "formats/format_detection.h"
#include "formats/rtf_reader.h"
#include "formats/rtf_reader_builder.h"
#include "formats/rtf_writer.h"
#include "formats/word_reader.h"
#include "formats/write_reader.h"

std::string RunRtfReaderOnce(const uint8_t* data, size_t size) {
  TDocument doc(TDocumentKind::Headless);
  std::string error;
  // The result is ignored: a failed read must still leave a document that validates.
  ReadRtfFromMemory(doc, std::string_view(reinterpret_cast<const char*>(data), size), &error);
  std::string problem = ValidateDocument(doc);
  if (!problem.empty()) return problem;
  // Whatever was read (pictures and objects included) is written and read back as valid RTF.
  TFlexibleString target;
  TDocSavingOptions o;
  o.ToMemory = true;
  o.Target = &target;
  o.Range = WholeDocumentRange(doc);
  // A nonzero result from WriteDocument means the write failed.
  if (WriteDocument(doc, o) != 0) return "the document read does not write";
  TDocument again(TDocumentKind::Headless);
  // The second read must succeed, since the text came from the writer itself.
  if (!ReadRtfFromMemory(again, target.ToString(), &error)) return "what was written does not read: " + error;
  problem = ValidateDocument(again);
  return problem.empty() ? problem : "after writing: " + problem;
}

std::string RunWordReaderOnce(const uint8_t* data, size_t size) {
  TDocument doc(TDocumentKind::Headless);
  doc.SetState(dsWholeDocument, true);
  TWordSource source;
  source.ReadAt = MakeMemoryReadAt(data, static_cast<int64_t>(size));
  source.FileSize = static_cast<int64_t>(size);
  TDocOpeningOptions options;
  options.FromMemory = true;
  std::string error;
  // The error text is discarded; only the consistency of the document counts.
  ReadWordFile(doc, source, options, error);
  return ValidateDocument(doc);
}

std::string RunWriteReaderOnce(const uint8_t* data, size_t size) {
  TDocument doc(TDocumentKind::Headless);
  doc.SetState(dsWholeDocument, true);
  TDocOpeningOptions options;
  options.FromMemory = true;
  std::string damage;
  ReadWriteData(doc, data, size, options, damage);
  return ValidateDocument(doc);
}
