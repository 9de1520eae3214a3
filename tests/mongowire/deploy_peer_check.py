#!/usr/bin/python3
"""Checks deploy_peer.py with pymongo as the client: the right password of each SCRAM mechanism
is let in and can write and read, a wrong one is refused, and a peer that forges its signature
is refused by pymongo too. The C++ tests trust the peer only because this passes."""
import subprocess
import sys
import os

import pymongo
from pymongo.errors import OperationFailure, PyMongoError

PEER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'deploy_peer.py')


def start(*extra):
    peer = subprocess.Popen([sys.executable, PEER, 'serve', '--user', 'tavi', '--password', 'p@ss:wörd',
                             *extra], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    return peer, int(peer.stdout.readline())


def client(port, password, mechanism):
    return pymongo.MongoClient('127.0.0.1', port, username='tavi', password=password, authSource='admin',
                               authMechanism=mechanism, directConnection=True,
                               serverSelectionTimeoutMS=5000, connectTimeoutMS=5000)


def main():
    failures = []
    peer, port = start()
    try:
        for mechanism in ('SCRAM-SHA-1', 'SCRAM-SHA-256'):
            c = client(port, 'p@ss:wörd', mechanism)
            c.db.things.insert_one({'_id': mechanism, 'v': 1})
            if c.db.things.find_one({'_id': mechanism}) != {'_id': mechanism, 'v': 1}:
                failures.append('%s: the document did not come back' % mechanism)
            c.close()
            try:
                client(port, 'wrong', mechanism).db.things.find_one({})
                failures.append('%s: a wrong password was let in' % mechanism)
            except OperationFailure:
                pass
    finally:
        peer.stdin.close()
        peer.wait()
    peer, port = start('--forge-signature')
    try:
        try:
            client(port, 'p@ss:wörd', 'SCRAM-SHA-256').db.things.find_one({})
            failures.append('a forged server signature was taken')
        except PyMongoError:
            pass
    finally:
        peer.stdin.close()
        peer.wait()
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
