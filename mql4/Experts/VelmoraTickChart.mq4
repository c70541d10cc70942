//+------------------------------------------------------------------+
//| VelmoraTickChart.mq4                                             |
//| Feeds every tick of the chart's symbol to the tick chart library |
//| and keeps its window painted. Candles of 70 ticks, an EMA of     |
//| their closes, a price grid, in a window of the library's own.    |
//+------------------------------------------------------------------+
#property copyright "Velmora tick chart"
#property version   "1.031"
#property description "Tick chart in a window of its own: candles of 70 ticks and an EMA."
#property strict

#include <VelmoraChart.mqh>

input string WindowTitle        = "Tick chart"; // Window caption
input int    MaxVisibleCandles  = 120;          // Newest candles shown
input double PriceStep          = 0.001;        // Price distance between grid rows
input int    GridLabelEvery     = 20;           // A price label every this many rows
input int    PriceDigits        = 3;            // Digits after the point in prices
input int    EmaPeriod          = 20;           // EMA period, in candles
input int    EmaPenWidth        = 2;            // EMA line width
input bool   EmaBehindCandles   = false;        // Draw the EMA behind the candles
input int    EmaShift           = 1;            // EMA shift, in candle slots
// windowontimer waits for a message when none is queued, and the window
// gets two per repaint period of 500 ms (the timer's and the repaint it
// asks for). Two calls every 600 ms find both already queued, so OnTimer
// does not wait and OnTick is not held up; the chart repaints every
// 600 ms. Shorter periods make windowontimer wait up to 500 ms.
input int    PumpIntervalMs     = 600;          // Window pumping period (ms), 550 or more

int OnInit()
  {
   if(!EventSetMillisecondTimer(PumpIntervalMs))
     {
      Print("Tick chart: the timer could not be started, error ", GetLastError());
      return(INIT_FAILED);
     }
   windowparam(MaxVisibleCandles, PriceStep, GridLabelEvery, PriceDigits,
               EmaPeriod, EmaPenWidth, EmaBehindCandles ? 1 : 0, EmaShift);
   uchar title[];
   StringToCharArray(WindowTitle, title);   // ANSI text with its closing NUL
   windowmakeopen(title, 0);                // returns at once; OnTimer pumps
   return(INIT_SUCCEEDED);
  }

void OnTick()
  {
   sendticks(Bid, Ask);
  }

void OnTimer()
  {
   windowontimer();   // the timer message, which asks for a repaint
   windowontimer();   // the repaint
  }

void OnDeinit(const int reason)
  {
   EventKillTimer();
   windowmakeclose();
  }
//+------------------------------------------------------------------+
