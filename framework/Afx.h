// Everything the dialogs and the application are written against.
#pragma once

#include "AfxTypes.h"
#include "CDataExchange.h"
#include "CDialog.h"
#include "CMenu.h"
#include "COleDateTime.h"
#include "CPaintDC.h"
#include "CString.h"
#include "CWinApp.h"
#include "CWnd.h"
#include "Controls.h"
