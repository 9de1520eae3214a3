#!/usr/bin/python3
"""Checks deploy_peer.py with pymongo as the client: the right password of each SCRAM mechanism
is let in and can write and read, a wrong one is refused, and a peer that forges its signature
is refused by pymongo too. Both peers (and mongo_peer.py through the legacy messages and through
OP_MSG) refuse a second document of one _id as mongod does, which pymongo takes for a
DuplicateKeyError. The C++ tests trust the peers only because this passes."""
import subprocess
import sys
import os

import pymongo
from pymongo.errors import DuplicateKeyError, OperationFailure, PyMongoError

PEER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'deploy_peer.py')
MONGO_PEER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'mongo_peer.py')


def start(*extra):
    peer = subprocess.Popen([sys.executable, PEER, 'serve', '--user', 'tavi', '--password', 'p@ss:wörd',
                             *extra], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    return peer, int(peer.stdout.readline())


def client(port, password, mechanism):
    return pymongo.MongoClient('127.0.0.1', port, username='tavi', password=password, authSource='admin',
                               authMechanism=mechanism, directConnection=True,
                               serverSelectionTimeoutMS=5000, connectTimeoutMS=5000)


def duplicate_refused(things, label):
    """None when a second insert of one _id is a DuplicateKeyError and the first document stays alone."""
    things.insert_one({'_id': 'twin', 'v': 1})
    try:
        things.insert_one({'_id': 'twin', 'v': 2})
        return '%s: a second document of one _id was stored' % label
    except DuplicateKeyError:
        pass
    found = list(things.find({'_id': 'twin'}))
    if found != [{'_id': 'twin', 'v': 1}]:
        return '%s: after the refused insert the peer holds %r' % (label, found)
    return None


def mongo_peer_failures():
    failures = []
    for wire in (13, 17):
        peer = subprocess.Popen([sys.executable, MONGO_PEER, 'serve', '--max-wire', str(wire)],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            port = int(peer.stdout.readline())
            c = pymongo.MongoClient('127.0.0.1', port, directConnection=True, serverSelectionTimeoutMS=5000)
            failures.append(duplicate_refused(c.db.things, 'mongo_peer.py, wire %d' % wire))
            c.close()
        finally:
            peer.stdin.close()
            peer.wait()
    return failures


def main():
    failures = mongo_peer_failures()
    peer, port = start()
    try:
        for mechanism in ('SCRAM-SHA-1', 'SCRAM-SHA-256'):
            c = client(port, 'p@ss:wörd', mechanism)
            c.db.things.insert_one({'_id': mechanism, 'v': 1})
            if c.db.things.find_one({'_id': mechanism}) != {'_id': mechanism, 'v': 1}:
                failures.append('%s: the document did not come back' % mechanism)
            failures.append(duplicate_refused(c.db[mechanism], 'deploy_peer.py, ' + mechanism))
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
    failures = [failure for failure in failures if failure]
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
