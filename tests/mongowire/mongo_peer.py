#!/usr/bin/python3
"""A MongoDB peer for the tests: no MongoDB server can be installed on the build machines, so this
stands in for one. It keeps documents in memory and answers the legacy messages (insert, update,
delete, query, get-more, getlasterror) and the commands of OP_MSG (insert, update, delete, find,
getMore), with mongod's unique key on _id (a second document with one _id is refused with error
11000); --max-wire chooses the wire version it announces, and with it which of the two a client
uses. Built on Debian's python3-mockupdb (the wire-protocol server of the MongoDB driver authors).

  mongo_peer.py serve [--max-wire N] [--batch N]   prints its port, then serves until stdin ends;
      a line "hangup" on stdin hangs up the connection of the next request, "raw HEX" answers the
      next request with those bytes (their response-to field set to the request's identifier),
      "silent" leaves it unanswered; "find ACTION [HEX]" does the same to the next query of a
      collection instead (the handshake and other commands pass), "findin NAME ACTION [HEX]" to the next
      query of collection NAME only, "findall NAME ACTION [HEX]" to every later one; "put NS HEX"
      stores the BSON document HEX in NS; "gather NAME N" holds every later query of collection NAME
      until N are held (or a second has passed) and then answers them together; "count NS" answers how many documents NS holds, "writes" how many
      insert, update and delete messages and commands have arrived.
  mongo_peer.py encode   each stdin line a Python expression (bson names in scope): its BSON in hex
  mongo_peer.py decode   each stdin line BSON in hex: canonical extended JSON, or "error: ..."
"""
import argparse
import datetime
import itertools
import re
import struct
import sys
import threading
from collections import OrderedDict

import bson
from bson import json_util
from bson.objectid import ObjectId
from bson.regex import Regex
from mockupdb import (Command, MockupDB, OpDelete, OpGetMore, OpInsert, OpKillCursors, OpMsg, OpQuery,
                      OpUpdate)

OP_REPLY, OP_MSG = 1, 2013
DUPLICATE_KEY = 11000
MISSING = object()


def path_value(doc, path):
    value = doc
    for part in path.split('.'):
        if not isinstance(value, dict) or part not in value:
            return MISSING
        value = value[part]
    return value


def matches(doc, query):
    for key, wanted in (query or {}).items():
        value = path_value(doc, key)
        if isinstance(wanted, (Regex, re.Pattern)):
            pattern = wanted.try_compile() if isinstance(wanted, Regex) else wanted
            if not isinstance(value, str) or not pattern.search(value):
                return False
        elif value is MISSING or value != wanted:
            return False
    return True


def project(doc, fields):
    if not fields:
        return doc
    include = [k for k, v in fields.items() if v]
    if include:
        out = OrderedDict((k, doc[k]) for k in ['_id'] + include if k in doc and fields.get(k, 1))
    else:
        out = OrderedDict((k, v) for k, v in doc.items() if k not in fields)
    return out


class Peer:
    def __init__(self, max_wire, batch):
        self.max_wire = max_wire
        self.batch = batch
        self.collections = {}
        self.cursors = {}
        self.cursor_ids = itertools.count(1000)
        self.last_error = {}
        self.next_action = None
        self.find_action = None
        self.find_collection = None
        self.find_sticky = False
        self.writes = 0
        self.gather_name = None
        self.gather_count = 0
        self.held = []
        self.lock = threading.Lock()

    # Storage.
    def docs(self, ns):
        return self.collections.setdefault(ns, [])

    def duplicate(self, ns, doc):
        """As mongod's unique index on _id: the write error of a second document with one _id."""
        if all(d['_id'] != doc['_id'] for d in self.docs(ns)):
            return None
        return {'code': DUPLICATE_KEY, 'errmsg': 'E11000 duplicate key error collection: %s index: _id_ '
                                                 'dup key: { _id: %r }' % (ns, doc['_id'])}

    def insert(self, ns, docs):
        # In order, as mongod inserts by default: the first refused document ends the batch.
        for n, doc in enumerate(docs):
            doc = OrderedDict(doc)
            if '_id' not in doc:
                doc['_id'] = ObjectId()
                doc.move_to_end('_id', last=False)
            error = self.duplicate(ns, doc)
            if error:
                return {'n': n, 'writeErrors': [dict(error, index=n)]}
            self.docs(ns).append(doc)
        return {'n': len(docs)}

    def update(self, ns, query, new, upsert, multi):
        found = [d for d in self.docs(ns) if matches(d, query)]
        if not multi:
            found = found[:1]
        modified = 0
        for doc in found:
            before = bson.encode(doc)
            keep = doc['_id']
            doc.clear()
            doc['_id'] = keep
            doc.update((k, v) for k, v in new.items() if k != '_id')
            modified += bson.encode(doc) != before
        if found:
            # As a server does, a replacement by an equal document counts as matched, not modified.
            return {'n': len(found), 'nModified': modified}
        if upsert:
            fresh = OrderedDict(new)
            fresh.setdefault('_id', ObjectId())
            error = self.duplicate(ns, fresh)
            if error:
                return {'n': 0, 'nModified': 0, 'writeErrors': [dict(error, index=0)]}
            self.docs(ns).append(fresh)
            return {'n': 1, 'nModified': 0, 'upserted': [{'index': 0, '_id': fresh['_id']}]}
        return {'n': 0, 'nModified': 0}

    def delete(self, ns, query, limit):
        found = [d for d in self.docs(ns) if matches(d, query)]
        if limit:
            found = found[:1]
        self.collections[ns] = [d for d in self.docs(ns) if all(d is not f for f in found)]
        return {'n': len(found)}

    def find(self, ns, query, fields, skip, limit, batch, single):
        found = [project(d, fields) for d in self.docs(ns) if matches(d, query)][skip:]
        if limit:
            found = found[:limit]
        batch = batch or self.batch
        first, rest = found[:batch], found[batch:]
        cursor_id = 0
        if rest and not single:
            cursor_id = next(self.cursor_ids)
            self.cursors[cursor_id] = (ns, rest)
        return first, cursor_id

    def get_more(self, cursor_id, batch):
        ns, rest = self.cursors.pop(cursor_id)
        batch = batch or self.batch
        first, rest = rest[:batch], rest[batch:]
        if rest:
            self.cursors[cursor_id] = (ns, rest)
            return first, cursor_id
        return first, 0

    # Commands, the same through OP_QUERY on "db.$cmd" and through OP_MSG.
    def command(self, db, cmd, client):
        name = next(iter(cmd))
        lname = name.lower()
        if lname in ('ismaster', 'hello'):
            return {'ismaster': True, 'isWritablePrimary': True, 'maxWireVersion': self.max_wire,
                    'minWireVersion': 0, 'maxBsonObjectSize': 16777216,
                    'maxMessageSizeBytes': 48000000, 'maxWriteBatchSize': 100000,
                    'localTime': datetime.datetime.utcnow(), 'ok': 1.0}
        if lname == 'getlasterror':
            return dict({'err': None}, **self.last_error.get(client, {'n': 0}), ok=1.0)
        if name == 'insert':
            return dict(self.insert(db + '.' + cmd['insert'], cmd['documents']), ok=1.0)
        if name == 'update':
            ns, total = db + '.' + cmd['update'], {'n': 0, 'nModified': 0}
            for i, u in enumerate(cmd['updates']):
                result = self.update(ns, u['q'], u['u'], u.get('upsert', False), u.get('multi', False))
                if 'writeErrors' in result:
                    total['writeErrors'] = [dict(e, index=i) for e in result['writeErrors']]
                    break
                total['n'] += result['n']
                total['nModified'] += result['nModified']
                for up in result.get('upserted', []):
                    total.setdefault('upserted', []).append({'index': i, '_id': up['_id']})
            return dict(total, ok=1.0)
        if name == 'delete':
            ns, n = db + '.' + cmd['delete'], 0
            for d in cmd['deletes']:
                n += self.delete(ns, d['q'], d.get('limit', 0))['n']
            return {'n': n, 'ok': 1.0}
        if name == 'find':
            ns = db + '.' + cmd['find']
            first, cursor_id = self.find(ns, cmd.get('filter'), cmd.get('projection'), cmd.get('skip', 0),
                                         cmd.get('limit', 0), cmd.get('batchSize', 0),
                                         cmd.get('singleBatch', False))
            return {'cursor': {'id': bson.int64.Int64(cursor_id), 'ns': ns, 'firstBatch': first}, 'ok': 1.0}
        if name == 'getMore':
            ns = db + '.' + cmd['collection']
            if cmd['getMore'] not in self.cursors:
                return {'ok': 0.0, 'code': 43, 'errmsg': 'cursor id %d not found' % cmd['getMore']}
            batch, cursor_id = self.get_more(cmd['getMore'], cmd.get('batchSize', 0))
            return {'cursor': {'id': bson.int64.Int64(cursor_id), 'ns': ns, 'nextBatch': batch}, 'ok': 1.0}
        return {'ok': 1.0}

    @staticmethod
    def legacy_error(result, fine):
        """What getlasterror tells after a legacy write: its error and code, as mongod gives them."""
        if 'writeErrors' not in result:
            return fine
        error = result['writeErrors'][0]
        return {'n': 0, 'err': error['errmsg'], 'code': error['code']}

    # Messages.
    @staticmethod
    def send(request, opcode, body):
        request._client.sendall(struct.pack('<iiii', 16 + len(body), 0, request.request_id, opcode) + body)

    def reply(self, request, docs, cursor_id=0, flags=0):
        body = struct.pack('<iqii', flags, cursor_id, 0, len(docs))
        self.send(request, OP_REPLY, body + b''.join(bson.encode(d) for d in docs))

    @staticmethod
    def is_find(request):
        if isinstance(request, OpMsg):
            return next(iter(request.doc)) == 'find'
        return isinstance(request, OpQuery) and not isinstance(request, Command)

    @staticmethod
    def is_write(request):
        if isinstance(request, OpMsg):
            return next(iter(request.doc)) in ('insert', 'update', 'delete')
        return isinstance(request, (OpInsert, OpUpdate, OpDelete))

    def finds(self, request):
        if not self.is_find(request):
            return False
        if self.find_collection is None:
            return True
        if isinstance(request, OpMsg):
            return request.doc['find'] == self.find_collection
        return request.namespace.split('.', 1)[-1] == self.find_collection

    def handle(self, request):
        with self.lock:
            action, self.next_action = self.next_action, None
            if action is None and self.find_action is not None and self.finds(request):
                action = self.find_action
                if not self.find_sticky:
                    self.find_action, self.find_collection = None, None
            if self.is_write(request):
                self.writes += 1
            if action == 'hangup':
                return request.hangup()
            if action == 'silent':
                return True
            if action is not None:
                raw = bytearray(action)
                raw[8:12] = struct.pack('<i', request.request_id)
                request._client.sendall(bytes(raw))
                return True
            if self.gather_name is not None and self.is_find(request) and \
                    self.collection_of(request) == self.gather_name:
                return self.hold(request)
            return self.answer(request)

    @staticmethod
    def collection_of(request):
        if isinstance(request, OpMsg):
            return request.doc['find']
        return request.namespace.split('.', 1)[-1]

    def hold(self, request):
        """Holds a query of the gathered collection until `gather_count` are held or a second has
        passed since the first, then answers them together: programs that read at about the same
        time all read the same state, as they would at the worst moment on a real server."""
        self.held.append(request)
        if len(self.held) >= self.gather_count:
            self.release_held()
        elif len(self.held) == 1:
            timer = threading.Timer(1.0, self.release_late, args=(self.held,))
            timer.daemon = True
            timer.start()
        return True

    def release_held(self):
        held, self.held = self.held, []
        for request in held:
            self.answer(request)

    def release_late(self, group):
        with self.lock:
            if self.held is group:
                self.release_held()

    def answer(self, request):
        """The server's answer to `request`, its change made; peer.lock held."""
        client = request.client_port
        if isinstance(request, OpMsg):
            cmd = OrderedDict((k, v) for k, v in request.doc.items() if k != '$db')
            answer = self.command(request.doc['$db'], cmd, client)
            self.send(request, OP_MSG, struct.pack('<I', 0) + b'\0' + bson.encode(answer))
        elif isinstance(request, Command):
            self.reply(request, [self.command(request.namespace, request.doc, client)])
        elif isinstance(request, OpQuery):
            ns = request.namespace
            n = request.num_to_return
            first, cursor_id = self.find(ns, request.doc, request.fields, request.num_to_skip, abs(n),
                                         abs(n), n < 0 or n == 1)
            self.reply(request, first, cursor_id)
        elif isinstance(request, OpGetMore):
            if request.cursor_id not in self.cursors:
                self.reply(request, [], 0, flags=1)
            else:
                batch, cursor_id = self.get_more(request.cursor_id, request.num_to_return)
                self.reply(request, batch, cursor_id)
        elif isinstance(request, OpInsert):
            result = self.insert(request.namespace, request.docs)
            self.last_error[client] = self.legacy_error(result, {'n': 0})
        elif isinstance(request, OpUpdate):
            result = self.update(request.namespace, request.docs[0], request.docs[1],
                                 bool(request.flags & 1), bool(request.flags & 2))
            self.last_error[client] = self.legacy_error(result, {
                'n': result['n'], 'updatedExisting': 'upserted' not in result and result['n'] > 0})
        elif isinstance(request, OpDelete):
            self.last_error[client] = self.delete(request.namespace, request.doc, request.flags & 1)
        elif isinstance(request, OpKillCursors):
            for cursor_id in request.cursor_ids:
                self.cursors.pop(cursor_id, None)
        return True


def serve(args):
    peer = Peer(args.max_wire, args.batch)
    server = MockupDB(port=args.port, request_timeout=int(1e6))
    server.autoresponds(peer.handle)
    port = server.run()
    print(port, flush=True)
    def action(words):
        return words[0] if words[0] in ('hangup', 'silent') else bytes.fromhex(words[1])

    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        with peer.lock:
            if words[0] == 'find':
                peer.find_action, peer.find_collection, peer.find_sticky = action(words[1:]), None, False
            elif words[0] in ('findin', 'findall'):
                peer.find_action, peer.find_collection = action(words[2:]), words[1]
                peer.find_sticky = words[0] == 'findall'

            elif words[0] == 'put':
                peer.docs(words[1]).append(bson.decode(bytes.fromhex(words[2]),
                                                       bson.codec_options.CodecOptions(OrderedDict)))
            elif words[0] == 'gather':
                peer.gather_name, peer.gather_count = words[1], int(words[2])
            elif words[0] == 'count':
                print(len(peer.docs(words[1])), flush=True)
                continue
            elif words[0] == 'writes':
                print(peer.writes, flush=True)
                continue
            else:
                peer.next_action = action(words)
        print('ok', flush=True)
    server.stop()


def encode():
    names = {k: getattr(bson, k) for k in dir(bson)}
    names.update(datetime=datetime, OrderedDict=OrderedDict, uuid=__import__('uuid'))
    for line in sys.stdin:
        print(bson.encode(eval(line, names)).hex(), flush=True)


def decode():
    options = json_util.JSONOptions(json_mode=json_util.JSONMode.CANONICAL,
                                    uuid_representation=bson.binary.UuidRepresentation.PYTHON_LEGACY)
    for line in sys.stdin:
        try:
            doc = bson.decode(bytes.fromhex(line.strip()), bson.codec_options.CodecOptions(OrderedDict))
            print(json_util.dumps(doc, json_options=options), flush=True)
        except Exception as error:  # the test compares this line with what it expects
            print('error: %s' % error, flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('mode', choices=['serve', 'encode', 'decode'])
    parser.add_argument('--max-wire', type=int, default=13)
    parser.add_argument('--batch', type=int, default=101)
    parser.add_argument('--port', type=int, default=None)
    args = parser.parse_args()
    {'serve': lambda: serve(args), 'encode': encode, 'decode': decode}[args.mode]()


if __name__ == '__main__':
    main()
