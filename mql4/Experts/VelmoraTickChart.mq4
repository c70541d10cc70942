//+------------------------------------------------------------------+
//| VelmoraTickChart.mq4                                             |
//| Feeds every tick of the chart's symbol to the tick chart library |
//| and keeps its window painted. Candles of 70 ticks, an EMA of     |
//| their closes, a price grid, in a window of the library's own.    |
//| One such expert per terminal.                                    |
//+------------------------------------------------------------------+
#property copyright "Velmora tick chart"
#property version   "1.10"
#property description "Tick chart in a window of its own: candles of 70 ticks and an EMA."
#property strict

#include <VelmoraChart.mqh>

input string WindowTitle       = "Tick chart"; // WindowTitle: caption of the chart window
input int    MaxVisibleCandles = 120;          // MaxVisibleCandles: newest candles shown
input double PriceStep         = 0.001;        // PriceStep: price between grid rows
input int    GridLabelEvery    = 20;           // GridLabelEvery: a price label every this many rows
input int    PriceDigits       = 3;            // PriceDigits: digits after the point in prices
input int    EmaPeriod         = 20;           // EmaPeriod: EMA period, in candles
input int    EmaPenWidth       = 2;            // EmaPenWidth: EMA line width
input bool   EmaBehindCandles  = false;        // EmaBehindCandles: draw the EMA behind the candles
input int    EmaShift          = 1;            // EmaShift: EMA shift, in candle slots
input int    PumpIntervalMs    = 100;          // PumpIntervalMs: how often the window is served, 10 to 1000 ms

#define MIN_PUMP_INTERVAL_MS 10
#define MAX_PUMP_INTERVAL_MS 1000
// At most this many of the window's messages per timer event, so that a
// burst of them never holds up the ticks for long; the rest wait for
// the next event.
#define MAX_PUMP_CALLS_PER_EVENT 16

// On new inputs, symbol or period the terminal runs OnDeinit and OnInit
// again without unloading the expert or the library, and these keep
// their values: the window opened on the first cycle is reused.
int    chartWindow = 0;
string fedSymbol   = "";

int OnInit()
  {
   if(IsTesting() || IsOptimization())
     {
      Print("Tick chart: not for the strategy tester, which sends no timer events, so the window would never be painted. Attach the expert to a chart instead.");
      return(INIT_FAILED);
     }
   if(!IsDllsAllowed())
     {
      Print("Tick chart: DLL imports are not allowed. Tick 'Allow DLL imports' on the expert's Common tab (or in Tools > Options > Expert Advisors) and attach it again.");
      return(INIT_FAILED);
     }
   if(PumpIntervalMs < MIN_PUMP_INTERVAL_MS || PumpIntervalMs > MAX_PUMP_INTERVAL_MS)
     {
      Print("Tick chart: PumpIntervalMs is ", PumpIntervalMs, "; it must be ",
            MIN_PUMP_INTERVAL_MS, " to ", MAX_PUMP_INTERVAL_MS, " ms.");
      return(INIT_PARAMETERS_INCORRECT);
     }

   windowparam(MaxVisibleCandles, PriceStep, GridLabelEvery, PriceDigits,
               EmaPeriod, EmaPenWidth, EmaBehindCandles ? 1 : 0, EmaShift);
   uchar title[];
   StringToCharArray(WindowTitle, title);   // ANSI text with its closing NUL
   if(chartWindow == 0)
     {
      windowmakeopen(title, 0);             // returns at once; OnTimer pumps
      chartWindow = VelmoraFindChartWindow(title);
      if(chartWindow == 0)
        {
         Print("Tick chart: the chart window did not open (the library said why in a message box).");
         return(INIT_FAILED);
        }
     }
   else
     {
      SetWindowTextA(chartWindow, title);
      ShowWindow(chartWindow, VELMORA_SW_SHOWNOACTIVATE);   // hidden if an earlier cycle failed
      if(fedSymbol != Symbol())
         Print("Tick chart: the symbol is now ", Symbol(), "; its candles follow those of ", fedSymbol,
               " in the same window (the library keeps one series while it is loaded).");
     }
   fedSymbol = Symbol();

   if(!EventSetMillisecondTimer(PumpIntervalMs))
     {
      Print("Tick chart: the timer could not be started, error ", GetLastError());
      return(INIT_FAILED);
     }
   return(INIT_SUCCEEDED);
  }

void OnTick()
  {
   sendticks(Bid, Ask);
  }

void OnTimer()
  {
   VelmoraPumpWaiting(chartWindow, MAX_PUMP_CALLS_PER_EVENT);
  }

// New inputs, symbol or period: the window stays for the next cycle.
// Any other reason may end the expert, and nothing would pump the window
// any more: it is hidden, and shown again should a next cycle come
// after all. Unloading the library makes it harmless.
void OnDeinit(const int reason)
  {
   EventKillTimer();
   if(reason != REASON_PARAMETERS && reason != REASON_CHARTCHANGE && chartWindow != 0)
      ShowWindow(chartWindow, VELMORA_SW_HIDE);
  }
//+------------------------------------------------------------------+
