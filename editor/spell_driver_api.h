/* The binary interface between the program and a spell-check driver library.
 *
 * Plain C, so that a driver can be written in any language and built by any compiler: a driver
 * library exports "GetInterface", which stores a new reference to its interface object. The
 * object starts with a pointer to a table of functions in fixed slot order; each takes the object
 * itself first. A negative result means failure unless a slot says otherwise. Texts are
 * zero-terminated bytes in the 8-bit code page of the language being checked. Every buffer a
 * driver fills comes with its size in bytes; a driver writes at most that many bytes, the
 * terminating zero included. */
#ifndef QM_SPELL_DRIVER_API_H
#define QM_SPELL_DRIVER_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The only interface version the program accepts. */
#define QM_SPELL_DRIVER_VERSION 2

/* Buffer sizes the program passes. */
#define QM_SPELL_CHECK_BUFFER_SIZE 2065
#define QM_SPELL_TEXT_BUFFER_SIZE 1024
#define QM_SPELL_EXTENSION_BUFFER_SIZE 256

/* AddWord kinds. */
#define QM_SPELL_WORD_ACCEPT 105  /* 'i': the word is accepted */
#define QM_SPELL_WORD_REPLACE 65  /* 'A': the word is replaced by the replacement */

/* CheckText verdicts. */
#define QM_SPELL_VERDICT_ACCEPTED 0
#define QM_SPELL_VERDICT_REPLACE 1 /* the buffer holds the replacement */
#define QM_SPELL_VERDICT_ASK 2     /* the buffer holds zero-ended suggestions, ended by an empty one */

/* HasCapability indexes. */
#define QM_SPELL_CAP_TEMP_LEXICON 0      /* a session-only lexicon (Ignore All) */
#define QM_SPELL_CAP_REPLACEMENTS 1      /* with 0: replacement entries (Change All) */
#define QM_SPELL_CAP_ADD_MAIN 2          /* adding main dictionaries */
#define QM_SPELL_CAP_USER_LEXICONS 3     /* user dictionaries */
#define QM_SPELL_CAP_CREATE_LEXICONS 4   /* creating user dictionaries */
#define QM_SPELL_CAP_EDIT_LEXICONS 5     /* editing the words of user dictionaries */

#pragma pack(push, 1)
/* The spelling options handed to the driver: Flags (16 bits) then SuggestQuality (one byte). */
typedef struct TSC_DriverSettings {
  uint16_t Flags;
  uint8_t SuggestQuality;
} TSC_DriverSettings;
#pragma pack(pop)

typedef struct IQuillmarSpellCheckDriver IQuillmarSpellCheckDriver;

typedef struct IQuillmarSpellCheckDriverVtbl {
  /* 0-2: reference counting. Release frees the object when the count reaches zero. */
  int32_t (*QueryInterface)(IQuillmarSpellCheckDriver* self, const void* iid, void** out);
  uint32_t (*AddRef)(IQuillmarSpellCheckDriver* self);
  uint32_t (*Release)(IQuillmarSpellCheckDriver* self);
  /* 3: must return QM_SPELL_DRIVER_VERSION. */
  int32_t (*GetVersion)(IQuillmarSpellCheckDriver* self);
  /* 4: a session handle; negative: the driver is unusable. */
  int32_t (*OpenSession)(IQuillmarSpellCheckDriver* self);
  /* 5: closes every lexicon of the session too. */
  int32_t (*CloseSession)(IQuillmarSpellCheckDriver* self, int32_t session);
  /* 6: the options apply to the session's later checks. */
  int32_t (*SetOptions)(IQuillmarSpellCheckDriver* self, int32_t session, const TSC_DriverSettings* settings);
  /* 7: non-zero when the capability is supported. */
  int32_t (*HasCapability)(IQuillmarSpellCheckDriver* self, int32_t index);
  /* 8: a lexicon handle. */
  int32_t (*OpenLexicon)(IQuillmarSpellCheckDriver* self, int32_t session, const char* fileName);
  /* 9: a new, empty user dictionary created in that file. */
  int32_t (*CreateLexicon)(IQuillmarSpellCheckDriver* self, int32_t session, const char* fileName);
  /* 10 */
  int32_t (*CloseLexicon)(IQuillmarSpellCheckDriver* self, int32_t session, int32_t lexicon);
  /* 11: a lexicon that lives only as long as the session. */
  int32_t (*CreateTempLexicon)(IQuillmarSpellCheckDriver* self, int32_t session);
  /* 12: never called. */
  int32_t (*Reserved12)(IQuillmarSpellCheckDriver* self);
  /* 13: the lexicon's words, one a line, zero-terminated, within size bytes. */
  int32_t (*GetLexiconWords)(IQuillmarSpellCheckDriver* self, int32_t session, int32_t lexicon, char* buffer,
                             int32_t size);
  /* 14: kind QM_SPELL_WORD_ACCEPT or QM_SPELL_WORD_REPLACE; replacement may be empty. */
  int32_t (*AddWord)(IQuillmarSpellCheckDriver* self, int32_t session, int32_t lexicon, int32_t kind,
                     const char* word, const char* replacement);
  /* 15 */
  int32_t (*DeleteWord)(IQuillmarSpellCheckDriver* self, int32_t session, int32_t lexicon, const char* word);
  /* 16: the verdict as above; buffer within size bytes. */
  int32_t (*CheckText)(IQuillmarSpellCheckDriver* self, int32_t session, uint32_t language, const char* text,
                       char* buffer, int32_t size, uint8_t* verdict);
  /* 17, 18: open-dialog filter patterns ("*.dic"). */
  int32_t (*GetFixedLexiconFilter)(IQuillmarSpellCheckDriver* self, char* buffer, int32_t size);
  int32_t (*GetEditableLexiconFilter)(IQuillmarSpellCheckDriver* self, char* buffer, int32_t size);
  /* 19: the default extension of a new user dictionary, without the dot. */
  int32_t (*GetNewLexiconExtension)(IQuillmarSpellCheckDriver* self, char* buffer, int32_t size);
  /* 20, 21: texts shown to the user. */
  int32_t (*GetDriverDescription)(IQuillmarSpellCheckDriver* self, char* buffer, int32_t size);
  int32_t (*GetEngineDescription)(IQuillmarSpellCheckDriver* self, char* buffer, int32_t size);
} IQuillmarSpellCheckDriverVtbl;

struct IQuillmarSpellCheckDriver {
  const IQuillmarSpellCheckDriverVtbl* Vtbl;
};

/* The export's name and type: stores a new reference (or null) into *out; returns 0 on success. */
#define QM_SPELL_DRIVER_EXPORT "GetInterface"
typedef int32_t (*TQmSpellGetInterface)(IQuillmarSpellCheckDriver** out);

#ifdef __cplusplus
}
#endif

#endif /* QM_SPELL_DRIVER_API_H */
