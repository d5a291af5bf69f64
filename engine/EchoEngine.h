// One Ping's network side: the echo requests on a raw ICMP socket, the
// judging of what comes back, and the reply, time-out and statistics lines.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/RunObserver.h"
#include "platform/Platform.h"
#include "platform/Window.h"

class CEchoEngine {
 public:
  CEchoEngine();
  virtual ~CEchoEngine();

  CEchoEngine(const CEchoEngine&) = delete;
  CEchoEngine& operator=(const CEchoEngine&) = delete;

  // One Ping, in this order: Init; set the five public fields; OpenSocket;
  // PrepareBuffers; Run; Close (RunEcho in EchoRun.h takes them). Each step
  // reports its own failures.
  void Init();
  void OpenSocket(int nTimeout);
  void PrepareBuffers();
  void Run(int nCount);
  void Close();

  // The steps inside a run, open to the tests and fuzzers that drive them.
  void DecodeReply(const char* pBuf, int nBytes, const sockaddr_in* pFrom);
  void DumpRecordRoute(const char* pBuf);
  void ReportStatistics();
  void AppendToLog(const std::string& piece);
  static plat::WORD Checksum(const void* pData, int nSize);

  // The least time from one request's stamp to the next one's, for the
  // run after Init; 0 (Init's) sends each as soon as the one before ends.
  void SetRequestInterval(int nMs) { m_nIntervalMs = nMs > 0 ? nMs : 0; }

  // The requests that the last run sent (its statistics' Sent).
  int SentCount() const { return m_nSent; }
  // The figures of the run under way, or of the last one.
  RunStatistics Statistics() const;

  // Who watches the runs, if anyone (no one by default); Init keeps it.
  void SetObserver(IRunObserver* pObserver) { m_pObserver = pObserver; }
  IRunObserver* Observer() const { return m_pObserver; }

  static constexpr int kBufferSize = 1024;
  static constexpr int kDataSize = 32;
  static constexpr int kOptionsSize = 40;
  // The record-route dump's reverse look-ups take at most this together.
  static constexpr int kDumpLookupLimitMs = 1000;

 private:
  plat::SOCKET m_hSocket;
  std::string m_strLine;

 public:
  const char* m_pszDest;

 private:
  char* m_pSendBuf;
  int m_nPacketLen;
  char* m_pRecvBuf;
  plat::BYTE m_byOptions[kOptionsSize];
  sockaddr_in m_addrDest;
  sockaddr_in m_addrFrom;
  plat::WORD m_wSeq;

 public:
  plat::HWND m_hDlg;

 private:
  int m_nLost;

 public:
  int m_bShowTTL;
  int m_bShowStats;
  int m_bShowBytes;

 private:
  plat::DWORD m_dwMaxTime;
  plat::DWORD m_dwMinTime;
  plat::DWORD m_dwTotalTime;

  // Beyond the classic fields, what keeps a run honest: whether this run's
  // start-up needs releasing, whether its destination was set (a run never
  // goes to an earlier run's address), and the tick at which its first
  // request was stamped (an echoed stamp outside the run is not its reply).
  bool m_bStarted;
  bool m_bDestSet;
  plat::DWORD m_dwRunStart;
  // The requests sent so far: a stop can end the run before its count.
  int m_nSent;
  // The replies accepted so far.
  int m_nReceived = 0;
  // When each record-route dump of the run began and how long it took: no
  // round trip is charged the time the program spent on a dump.
  std::vector<std::pair<plat::DWORD, plat::DWORD>> m_dumps;
  // The receive time-out of this run, for its watcher.
  int m_nTimeout = 0;
  // The pace of the run, and when its last request was stamped.
  int m_nIntervalMs = 0;
  plat::DWORD m_dwLastStamp = 0;
  IRunObserver* m_pObserver = nullptr;

  void Tell(RequestOutcome outcome, plat::DWORD dwTime = 0, int nTTL = 0, int nBytes = 0);
  void TellEnd(RunEnd end) {
    if (m_pObserver != nullptr) m_pObserver->OnRunEnd(end, Statistics());
  }
};

extern CEchoEngine theEngine;
// Replies accepted since the program started; no run resets it.
extern int g_nReplyCount;
