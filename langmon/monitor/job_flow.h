// The working half of the language monitor: packets sent to the device and
// the waits for its replies, the port's status thread and its poll, and the
// messages shown to the user. Used by the job entries and the monitor
// commands.
#pragma once

#include <windows.h>

#include "langmon/monitor/language_monitor.h"

// Waits and limits of the job flow, in milliseconds.
inline constexpr DWORD kChannelIdleWaitMs = 3000;  // every wait for the channel-idle event
inline constexpr DWORD kReplyWaitMs = 3000;        // one reply wait
inline constexpr DWORD kThreadEndWaitMs = 3000;    // the end of a job waiting for the status thread
inline constexpr DWORD kThreadStartPauseMs = 500;
inline constexpr DWORD kReplyPauseMs = 100;
inline constexpr DWORD kReplyPollMs = 50;          // between the looks of a reply wait
inline constexpr DWORD kJobPollMs = 1000;
inline constexpr DWORD kPollReadPauseMs = 50;
inline constexpr DWORD kJobEndQueryMs = 200;
inline constexpr DWORD kDeviceWaitPauseMs = 2000;
inline constexpr DWORD kWritePauseMs = 100;
inline constexpr DWORD kPacedPieceBytes = 256;
inline constexpr DWORD kPollBufferBytes = 263;

// The port monitor's control code that resets the device after an aborted job.
inline constexpr DWORD kResetAfterAbort = 0x18011C;

// Message texts of the string library.
inline constexpr UINT kTextDeviceError = 1101;
inline constexpr UINT kTextPaperOut = 1110;
inline constexpr UINT kTextPaperJam = 1111;
inline constexpr UINT kTextNoResponse = 1112;

// A reply as a wait received it.
struct PacketReply {
  BYTE bytes[DevicePacket::kReplyBufferSize];
  DWORD length;
};

// Sends length bytes of a packet (copied first, so the caller may pass the
// packet's build buffer). direct: straight to the port monitor's WritePort;
// else through LangMonWritePort. TRUE when every byte went.
BOOL SendPacket(MonitorPort* port, const BYTE* data, DWORD length, BOOL direct);
// Builds the packet of this key and sends it; FALSE when it cannot be built.
BOOL SendRequest(MonitorPort* port, DWORD key, const void* data, DWORD length, BOOL replyWanted, BOOL direct);
// Waits up to 3000 ms for the device's next reply; the reply is copied to
// *reply when given.
BOOL WaitForReply(MonitorPort* port, PacketReply* reply = nullptr);
BOOL StartStatusThread(MonitorPort* port);
// One poll of the device's reply stream; the byte count of its last read.
DWORD PollStatus(MonitorPort* port);
// Waits up to 3000 ms for the channel-idle event (when it exists).
void WaitChannelIdle(MonitorPort* port);
void WakeStatusThread(MonitorPort* port);

BOOL AnnounceJob(MonitorPort* port);
BOOL EndJobAnnouncement(MonitorPort* port);
BOOL SendJobStart(MonitorPort* port);
BOOL SendJobEnd(MonitorPort* port);
BOOL QueryJobEndStatus(MonitorPort* port, WORD* value);

int ShowDeviceErrorMessage(MonitorPort* port, UINT buttons);
int ShowPaperMessage(MonitorPort* port);
void ShowErrorCodeMessage(MonitorPort* port);

// The record's printer status is set to status and so is the spooler's.
void SetRecordPrinterStatus(MonitorPort* port, DWORD status);
