/*
 * Reads arbitrary bytes as RTF into a headless document, validates it, writes it as RTF into
 * memory, reads that into a second document and validates that too, returning the first problem
 * found.
 */
#include "formats/rtf_reader_fuzz.h"

#include <string_view>

#include "foundation/flexible_string.h"
#include "document/document.h"
#include "formats/document_save.h"
#include "formats/rtf_reader.h"
#include "formats/rtf_reader_builder.h"
#include "formats/rtf_writer.h"

std::string RunRtfReaderOnce(const uint8_t* data, size_t size) {
  TDocument doc(true);
  std::string error;
  // The read's result is ignored: any input, however damaged, must still leave a valid document.
  ReadRtfFromMemory(doc, std::string_view(reinterpret_cast<const char*>(data), size), &error);
  std::string problem = ValidateDocument(doc);
  if (!problem.empty()) return problem;
  // Whatever was read (pictures and objects included) is written and read back as valid RTF.
  TFlexibleString target;
  TDocSavingOptions o;
  o.ToMemory = true;
  o.Target = &target;
  o.Range = WholeDocumentRange(doc);
  if (WriteDocument(doc, o) != 0) return "the document read does not write";
  TDocument again(true);
  // Unlike the first read, this one must succeed, since it reads the writer's own output.
  if (!ReadRtfFromMemory(again, target.ToString(), &error)) return "what was written does not read: " + error;
  problem = ValidateDocument(again);
  return problem.empty() ? problem : "after writing: " + problem;
}
