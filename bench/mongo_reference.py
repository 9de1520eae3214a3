#!/usr/bin/python3
"""The reference for bench_mongowire: pymongo doing the same work against the same peer, COUNT
counter-guarded replacements of the record NAME and COUNT reads of it. Prints four figures: updates
per second, gets per second, then for each phase the share of its wall time that the peer (process
PEER_PID) spent on the processor, and the share that this client spent there.

  mongo_reference.py PORT COUNT NAME PEER_PID
"""
import os
import sys
import time

from pymongo import MongoClient

port, count, name, peer = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
tick = os.sysconf('SC_CLK_TCK')


def peer_cpu():
    with open('/proc/%d/stat' % peer) as stat:
        fields = stat.read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick


client = MongoClient('127.0.0.1', port, serverSelectionTimeoutMS=5000, connect=True)
records = client['TaviEncoder']['Options']
records.insert_one({'_ID': name, 'Value': {'v': 'x'}, 'Cntr': 1})
cntr = 1
start, busy, own = time.perf_counter(), peer_cpu(), time.process_time()
for i in range(count):
    result = records.replace_one({'_ID': name, 'Cntr': cntr},
                                 {'_ID': name, 'Value': {'v': str(i)}, 'Cntr': cntr + 1})
    assert result.matched_count == 1
    cntr += 1
wall = time.perf_counter() - start
updates, update_busy, update_own = count / wall, (peer_cpu() - busy) / wall, (time.process_time() - own) / wall
start, busy, own = time.perf_counter(), peer_cpu(), time.process_time()
for i in range(count):
    assert records.find_one({'_ID': name})['Cntr'] == cntr
wall = time.perf_counter() - start
gets, get_busy, get_own = count / wall, (peer_cpu() - busy) / wall, (time.process_time() - own) / wall
print('%.1f %.1f %.3f %.3f %.3f %.3f' % (updates, gets, update_busy, get_busy, update_own, get_own))
client.close()
