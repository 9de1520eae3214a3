#!/usr/bin/python3
"""The reference for bench_mongowire: pymongo doing the same work against the same peer, 1,000
counter-guarded replacements of one record and 1,000 reads of it. Prints two figures, operations
per second: updates, then gets."""
import sys
import time

from pymongo import MongoClient

port, count = int(sys.argv[1]), int(sys.argv[2])
client = MongoClient('127.0.0.1', port, serverSelectionTimeoutMS=5000, connect=True)
records = client['TaviEncoder']['Options']
records.insert_one({'_ID': 'P', 'Value': {'v': 'x'}, 'Cntr': 1})
cntr = 1
start = time.perf_counter()
for i in range(count):
    result = records.replace_one({'_ID': 'P', 'Cntr': cntr}, {'_ID': 'P', 'Value': {'v': str(i)}, 'Cntr': cntr + 1})
    assert result.matched_count == 1
    cntr += 1
updates = count / (time.perf_counter() - start)
start = time.perf_counter()
for i in range(count):
    assert records.find_one({'_ID': 'P'})['Cntr'] == cntr
gets = count / (time.perf_counter() - start)
print('%.0f %.0f' % (updates, gets))
client.close()
