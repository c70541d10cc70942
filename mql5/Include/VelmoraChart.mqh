//+------------------------------------------------------------------+
//| VelmoraChart.mqh                                                 |
//| The functions of the tick chart library (MQL5\Libraries\         |
//| VelmoraDLL_MT4.dll, the 64-bit build) and two helpers that pump  |
//| its window without ever waiting.                                 |
//|                                                                  |
//| For experts only. The library's windowontimer waits for a        |
//| message when none is queued; indicators run on the terminal's    |
//| interface thread, which such a wait would freeze. One expert per |
//| terminal: the library keeps one series of candles and one        |
//| window.                                                          |
//+------------------------------------------------------------------+

#import "VelmoraDLL_MT4.dll"
   // Sum of two integers; a quick check that the library loads.
   int  add(int a, int b);
   // One tick: the bid builds the candles, the ask is only shown.
   void sendticks(double bid, double ask);
   // Ends the library's own message loop (runLoop 1); the window stays.
   void windowmakeclose();
   // Opens the chart window, of class "SubWindow". title: NUL-terminated
   // 8-bit text, filled by StringToCharArray (the array is passed as the
   // address of its first byte). runLoop: 1 runs the library's own loop
   // inside this call (it does not return until windowmakeclose); 0
   // returns at once and leaves the pumping to windowontimer. Always
   // returns 0. Call it once per load of the library: a second call
   // shows "Window Class Creation Failed".
   int  windowmakeopen(uchar &title[], int runLoop);
   // Handles one message of the chart window; waits for one (up to
   // about 500 ms, the repaint period) when none is queued, so call it
   // only while VelmoraPumpWaiting says one is there.
   void windowontimer();
   // The eight display settings, stored as given:
   // maxVisibleCandles, priceStep, gridLabelEvery, priceDigits,
   // emaPeriod, emaPenWidth, emaBehindCandles (0 or 1), emaShift.
   void windowparam(int maxVisibleCandles, double priceStep, int gridLabelEvery, int priceDigits,
                    int emaPeriod, int emaPenWidth, int emaBehindCandles, int emaShift);
#import

// Windows' own functions for finding the chart window, looking into its
// queue, and giving it a new title or hiding it. Window handles are 64
// bits wide here, thread ids 32.
#import "user32.dll"
   long FindWindowExA(long parent, long childAfter, uchar &className[], uchar &windowName[]);
   uint GetWindowThreadProcessId(long window, uint &processId[]);
   int  PeekMessageA(long &message[], long window, uint filterMin, uint filterMax, uint removeFlags);
   int  SetWindowTextA(long window, uchar &text[]);
   int  ShowWindow(long window, int command);
#import "kernel32.dll"
   uint GetCurrentThreadId();
#import

#define VELMORA_PM_NOREMOVE       0
#define VELMORA_SW_HIDE           0
#define VELMORA_SW_SHOWNOACTIVATE 4

// The chart window that windowmakeopen opened on this thread with this
// title, or 0. Windows of the same class and title in other terminals,
// or on other threads, are passed over: their messages never reach
// this thread.
long VelmoraFindChartWindow(uchar &title[])
  {
   uchar className[];
   StringToCharArray("SubWindow", className);
   uint processId[1];
   uint thread = GetCurrentThreadId();
   long window = FindWindowExA(0, 0, className, title);
   while(window != 0 && GetWindowThreadProcessId(window, processId) != thread)
      window = FindWindowExA(0, window, className, title);
   return(window);
  }

// Calls windowontimer while the chart window has a message waiting, at
// most maxCalls times, so it never waits; returns the number of calls.
// A message is looked at without taking it from the queue: the MSG
// record of 64-bit Windows is 48 bytes, 6 longs.
int VelmoraPumpWaiting(long window, int maxCalls)
  {
   long message[6];
   int calls = 0;
   while(calls < maxCalls && PeekMessageA(message, window, 0, 0, VELMORA_PM_NOREMOVE) != 0)
     {
      windowontimer();
      calls++;
     }
   return(calls);
  }
//+------------------------------------------------------------------+
