// Resource numbers shared by the engine, the dialogs and their templates.
#pragma once

#define IDM_ABOUTBOX 0x0010
// Its own sixteen: the About entry's check masks the low four bits.
#define IDM_GRAPH 0x0020
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_MAIN 102
#define IDS_GRAPH 103
#define IDR_MAINFRAME 128
#define IDD_OPTIONS 129

#define IDC_HOST 1000
#define IDC_PING 1001
#define IDC_LOG 1004
#define IDC_SETTINGS 1005
#define IDC_SHOW_DATETIME 1006
#define IDC_SHOW_TTL 1007
#define IDC_SHOW_STATS 1008
#define IDC_ALLOW_LOOP 1009
#define IDC_TIMEOUT 1010
#define IDC_SHOW_BYTES 1011
#define IDC_COUNT 1012
#define IDC_CLEAR 1014

#define IDC_STATIC (-1)
