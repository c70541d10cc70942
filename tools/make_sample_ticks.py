#!/usr/bin/env python3
"""Writes the sample tick file for tickreplay: a deterministic, EURUSD-like
five-digit session (time,bid,ask), quiet stretches broken by bursts of fast,
trending ticks. Standard library only; the fixed seed gives the same file on
every run.

    python3 tools/make_sample_ticks.py [OUT.csv]   (default: tools/sample/eurusd_ticks.csv)
"""
import datetime
import os
import random
import sys

SEED = 20260310
TICK_COUNT = 24000
START = datetime.datetime(2026, 3, 10, 8, 0, 0)
POINT = 100000           # prices are kept in whole points of 0.00001
LOW, HIGH = 108000, 110000
START_MID = 109000.0


def price_text(points):
    return f"{points // POINT}.{points % POINT:05d}"


def time_text(moment):
    return moment.strftime("%Y.%m.%d %H:%M:%S.") + f"{moment.microsecond // 1000:03d}"


def generate(rng):
    """Yields (time, bid, ask) with bid and ask in points."""
    moment = START
    mid = START_MID
    burst_left = 0
    drift = 0.0
    for _ in range(TICK_COUNT):
        if burst_left == 0 and rng.random() < 1 / 1500:
            burst_left = rng.randint(200, 700)
            drift = rng.choice((-1, 1)) * rng.uniform(0.1, 0.35)
        if burst_left > 0:
            burst_left -= 1
            gap_ms = 1 + int(rng.expovariate(1 / 90))
            step = rng.gauss(drift, 1.4)
        else:
            gap_ms = 1 + int(rng.expovariate(1 / 700))
            step = rng.gauss(0.0, 0.45)
        # A gentle pull towards the middle keeps the session inside its range.
        step += (START_MID - mid) * 0.0004
        mid = min(max(mid + step, LOW + 50), HIGH - 50)
        moment += datetime.timedelta(milliseconds=gap_ms)
        spread = rng.choice((10, 11, 12, 12, 13, 13, 14, 14, 15, 16, 17, 18, 20))
        bid = int(round(mid - spread / 2))
        yield moment, bid, bid + spread


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "sample", "eurusd_ticks.csv")
    rng = random.Random(SEED)
    last = START
    with open(out_path, "w", newline="\n") as out:
        out.write("time,bid,ask\n")
        for moment, bid, ask in generate(rng):
            out.write(f"{time_text(moment)},{price_text(bid)},{price_text(ask)}\n")
            last = moment
    if last.date() != START.date():
        sys.exit("the session crossed midnight; shorten it")
    print(f"wrote {TICK_COUNT} ticks to {out_path}, {time_text(START)} to {time_text(last)}")


if __name__ == "__main__":
    main()
