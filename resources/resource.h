// Resource identifiers, shared by the resource script and the dialog code.
#pragma once

#define IDI_MAIN 5
#define IDD_MAIN 101
#define IDC_VALUE 1001
#define IDC_FUNCTION 1002
#define IDC_DEVICE 1003
#define IDC_ACCESS 1004
#define IDC_METHOD 1005
