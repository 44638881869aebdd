// The readers and writers behind the engine's inserting and pasting routines: loading a file or
// memory into a headless document, writing a document as RTF in memory, and loading picture files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TDocument;
class TDocObject;

// Fills InsertServices()'s LoadFile, LoadMemory, WriteRtf and LoadPicture.
void InstallInsertServices();

// One picture loader (a kind of document/insert_ops.h) on a file; null when the file is not a
// picture of that kind, and then Why (when given) receives the reason.
std::unique_ptr<TDocObject> LoadPictureFile(TDocument& doc, const std::string& fileName, int kind,
                                            std::string* why = nullptr);
// The picture kind whose signature the first bytes of a file carry (BMP, EMF, placeable or plain
// WMF, JPEG, GIF, PNG, icon, cursor, animated cursor); -1 when none does (PCX and Targa have none
// worth the name).
int PictureKindBySignature(const uint8_t* head, size_t count);
// The same on a picture file's bytes in memory (the clipboard's or a drop's).
std::unique_ptr<TDocObject> LoadPictureBytes(TDocument& doc, const std::string& bytes, int kind,
                                             std::string* why = nullptr);
