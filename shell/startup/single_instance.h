// The single-instance protocol: a starting run hands its files to a running instance and ends.
// The logic runs over an abstract channel; instance_socket.h has the local-socket one.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/startup/command_line.h"

class TDocument;

// The private message number of an instance query, kept as the query's frame tag.
constexpr int UM_INSTANCEQUERY = 2024;

enum TInstanceQuery : uint8_t {
  iqRestore = 0,
  iqNewDocument = 1,
  iqCanAcceptDocs = 2,
  iqOpenFile = 3,
  iqPrintFile = 4,
  iqGetState = 5,
  iqSameSession = 6,
  iqMinimize = 7,
  iqToTray = 8,
};
constexpr uint8_t InstanceQueryMask = 0x7F;

enum class TInstanceSearch : uint8_t { isAny = 0, isForOpen = 1, isPlainStart = 2, isForPrint = 3, isTrayStart = 4 };

// Answers of iqGetState.
constexpr uint8_t InstanceStateNormal = 0, InstanceStateMinimized = 1, InstanceStateInTray = 2;

using TInstanceId = std::string;

class IInstanceChannel {
 public:
  virtual ~IInstanceChannel() = default;
  // The other running instances, most recently active first.
  virtual std::vector<TInstanceId> ListInstances() = 0;
  // Sends one query; the answer byte, or nothing when the instance did not answer in time, died,
  // or is not ours.
  virtual std::optional<uint8_t> Query(const TInstanceId& instance, uint8_t code, const std::string& text) = 0;
};

// The first instance that qualifies for Mode; an instance that does not answer does not qualify.
std::optional<TInstanceId> FindRunningInstance(IInstanceChannel& channel, TInstanceSearch mode);
bool IsTrayInstanceRunning(IInstanceChannel& channel);

struct THandOverRequest {
  TStartMode Mode = smNoFiles;
  std::vector<std::string> Files;  // absolute names
  std::string SessionName;
  bool DontCreateNewDoc = false;
};

// True when the run's job was handed over and the run must end. Of the instances that qualify, the
// first of the same session takes the job. When that instance stops answering part-way, the result
// is false: this run goes on as a further instance with all the files it was given, so none is lost.
bool HandOverToRunningInstance(IInstanceChannel& channel, const THandOverRequest& request);

// ---- The server side: what a running instance does with a query.

enum class TOpenByNameStatus {
  Opened,       // this request opened the file
  AlreadyOpen,  // the file was open already; that document was brought to front
  Failed,       // the file could not be loaded (the loader has said why)
  Refused,      // no more documents can be opened now
};

struct TOpenByNameResult {
  TOpenByNameStatus Status = TOpenByNameStatus::Failed;
  TDocument* Document = nullptr;  // the document of Opened and AlreadyOpen
  bool Succeeded() const { return Status == TOpenByNameStatus::Opened || Status == TOpenByNameStatus::AlreadyOpen; }
};

class IInstanceHost {
 public:
  virtual ~IInstanceHost() = default;
  // Any of these makes the instance answer 0 to every query and do nothing.
  virtual bool IsTerminating() = 0;
  virtual bool EmergencyCloseRunning() = 0;
  virtual TStartMode OwnStartMode() = 0;

  virtual void Restore() = 0;
  virtual void NewDocumentRequest() = 0;
  virtual bool CanAcceptDocs() = 0;
  virtual TOpenByNameResult OpenByName(const std::string& fileName) = 0;
  virtual void PrintDocument(TDocument* document) = 0;
  virtual void CloseDocument(TDocument* document) = 0;
  virtual uint8_t GetState() = 0;
  virtual std::string OwnSessionName() = 0;
  virtual void Minimize() = 0;
  virtual bool IsAnotherTrayInstanceRunning() = 0;
  virtual void MinimizeToTray() = 0;
};

// The answer byte of one query (the code is masked to 7 bits first).
uint8_t HandleInstanceQuery(IInstanceHost& host, uint8_t code, const std::string& text);

// As HandleInstanceQuery, but opening and printing, which may ask the user questions for longer
// than a query may take, are posted and answered 1 at once when the instance would take the file;
// minimising and going to the tray are posted behind them. Post runs its tasks later, in order,
// each once the one before has ended and no modal dialog is up.
uint8_t HandleInstanceQueryDeferred(IInstanceHost& host, uint8_t code, const std::string& text,
                                    const std::function<void(std::function<void()>)>& post);
