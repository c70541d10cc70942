//+------------------------------------------------------------------+
//| VelmoraChart.mqh                                                 |
//| The functions of the tick chart library, for experts and         |
//| indicators that feed it. Every argument below is one stack slot  |
//| of the library's stdcall functions: int and the uchar array      |
//| (passed as the address of its first byte) take 4 bytes, double   |
//| takes 8.                                                         |
//+------------------------------------------------------------------+
#property strict

#import "VelmoraDLL_MT4.dll"
   // Sum of two integers; a quick check that the library loads.
   int  add(int a, int b);
   // One tick: the bid builds the candles, the ask is only shown.
   void sendticks(double bid, double ask);
   // Ends the library's own message loop (runLoop 1); the window stays.
   void windowmakeclose();
   // Opens the chart window. title: NUL-terminated 8-bit text, filled by
   // StringToCharArray. runLoop: 1 runs the library's own loop inside
   // this call (it does not return until windowmakeclose); 0 returns at
   // once and leaves the pumping to windowontimer. Always returns 0.
   int  windowmakeopen(uchar &title[], int runLoop);
   // Handles one message of the chart window; waits for one (up to
   // about 500 ms, the repaint period) when none is queued.
   void windowontimer();
   // The eight display settings, stored as given:
   // maxVisibleCandles, priceStep, gridLabelEvery, priceDigits,
   // emaPeriod, emaPenWidth, emaBehindCandles (0 or 1), emaShift.
   void windowparam(int maxVisibleCandles, double priceStep, int gridLabelEvery, int priceDigits,
                    int emaPeriod, int emaPenWidth, int emaBehindCandles, int emaShift);
#import
//+------------------------------------------------------------------+
