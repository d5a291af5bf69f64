// Everything the dialogs and the application are written against.
#pragma once

#include "framework/AfxTypes.h"
#include "framework/CDataExchange.h"
#include "framework/CDialog.h"
#include "framework/CMenu.h"
#include "framework/COleDateTime.h"
#include "framework/CPaintDC.h"
#include "framework/CString.h"
#include "framework/CWinApp.h"
#include "framework/CWnd.h"
#include "framework/Controls.h"
#include "framework/EscapeKey.h"
#include "framework/CViewWnd.h"
