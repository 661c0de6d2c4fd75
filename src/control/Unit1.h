#pragma once
// The main window (TForm1) lives here; see Unit1.cpp.
