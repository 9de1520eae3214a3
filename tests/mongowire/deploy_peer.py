#!/usr/bin/python3
"""A MongoDB peer as deployments run them, for the tests: SCRAM-SHA-1 and SCRAM-SHA-256
authentication (saslStart/saslContinue, written here with hashlib from RFC 5802 and RFC 7677),
TLS with a certificate the test made, and a member of a replica set that is primary or not. It
answers the handshake (isMaster or hello, as a query or in OP_MSG) and the commands insert, update,
delete and find over documents kept in memory (a second insert of one _id refused with mongod's
error 11000); everything else is refused. No MongoDB server can be
installed on the build machines, so this stands in for one; pymongo (Debian's python3-pymongo) is
run against it first as a client, so that what it checks is what a real server checks.

  deploy_peer.py serve [--user U --password P] [--mechanisms SCRAM-SHA-256,SCRAM-SHA-1]
      [--iterations N] [--forge-signature] [--cert FILE --key FILE] [--set-name NAME]
      [--secondary-of HOST:PORT] [--delay-ms N]
      prints its port, then serves until stdin ends. Lines on stdin: "primary" makes it the
      primary, "secondary HOST:PORT" a secondary that names HOST:PORT as its primary, "delay N" waits
      N ms before each answer to a find, insert, update or delete, "hold" holds those answers back
      until "release"; "count NS" answers how many
      documents NS holds. Each line is answered "ok" (or the number).
"""
import argparse
import base64
import hashlib
import hmac
import os
import socket
import ssl
import struct
import sys
import threading
import time
import unicodedata

import bson
from bson.binary import Binary
from bson.son import SON

OP_REPLY, OP_QUERY, OP_MSG = 1, 2004, 2013
DUPLICATE_KEY = 11000


class Peer:
    def __init__(self, args):
        self.user = args.user
        self.password = args.password
        self.mechanisms = args.mechanisms.split(',')
        self.iterations = args.iterations
        self.forge = args.forge_signature
        self.set_name = args.set_name
        self.primary_of = args.secondary_of
        self.delay = args.delay_ms / 1000.0
        self.released = threading.Event()
        self.released.set()
        self.collections = {}
        self.lock = threading.Lock()
        self.salt = os.urandom(16)

    # The key material a server stores for the user: SCRAM-SHA-1 derives from the hex MD5 of
    # "user:mongo:password", SCRAM-SHA-256 from the (SASLprep'd) password itself.
    def salted(self, mechanism):
        if mechanism == 'SCRAM-SHA-1':
            digest = 'sha1'
            secret = hashlib.md5(('%s:mongo:%s' % (self.user, self.password)).encode()).hexdigest().encode()
        else:
            digest = 'sha256'
            secret = unicodedata.normalize('NFKC', self.password).encode()
        return digest, hashlib.pbkdf2_hmac(digest, secret, self.salt, self.iterations)

    def hello(self, cmd):
        reply = SON([('ismaster', self.primary_of is None), ('maxWireVersion', 17), ('minWireVersion', 0),
                     ('maxBsonObjectSize', 16777216), ('maxMessageSizeBytes', 48000000)])
        if 'hello' in cmd:
            reply['isWritablePrimary'] = reply.pop('ismaster')
        if self.set_name:
            reply['setName'] = self.set_name
            reply['secondary'] = self.primary_of is not None
            if self.primary_of:
                reply['primary'] = self.primary_of
        wanted = cmd.get('saslSupportedMechs')
        if wanted and self.user and wanted.split('.', 1)[1] == self.user:
            reply['saslSupportedMechs'] = self.mechanisms
        reply['ok'] = 1.0
        return reply

    def command(self, conn, db, cmd):
        name = next(iter(cmd)).lower() if cmd else ''
        if name in ('ismaster', 'hello'):
            return self.hello(cmd)
        if name == 'saslstart':
            return conn.sasl_start(db, cmd)
        if name == 'saslcontinue':
            return conn.sasl_continue(cmd)
        if name in ('ping', 'buildinfo', 'endsessions'):
            return {'ok': 1.0}
        if self.user and not conn.authenticated:
            return {'ok': 0.0, 'errmsg': 'command %s requires authentication' % name, 'code': 13}
        if name not in ('insert', 'update', 'delete', 'find'):
            return {'ok': 0.0, 'errmsg': 'no such command: %s' % name, 'code': 59}
        if self.delay:
            time.sleep(self.delay)
        self.released.wait(60)
        if self.primary_of is not None:
            return {'ok': 0.0, 'errmsg': 'not primary', 'code': 10107}
        ns = '%s.%s' % (db, cmd[next(iter(cmd))])
        with self.lock:
            docs = self.collections.setdefault(ns, [])
            if name == 'insert':
                # In order, with mongod's unique key on _id: a duplicate ends the batch with 11000.
                for n, doc in enumerate(cmd.get('documents', [])):
                    if '_id' in doc and any(d.get('_id') == doc['_id'] for d in docs):
                        return {'n': n, 'writeErrors': [{
                            'index': n, 'code': DUPLICATE_KEY,
                            'errmsg': 'E11000 duplicate key error collection: %s index: _id_ dup key: '
                                      '{ _id: %r }' % (ns, doc['_id'])}], 'ok': 1.0}
                    docs.append(doc)
                return {'n': len(cmd.get('documents', [])), 'ok': 1.0}
            if name == 'find':
                found = [d for d in docs if matches(d, cmd.get('filter'))][:cmd.get('limit') or None]
                return {'cursor': {'id': 0, 'ns': ns, 'firstBatch': found}, 'ok': 1.0}
            if name == 'delete':
                n = 0
                for op in cmd.get('deletes', []):
                    for d in [d for d in docs if matches(d, op['q'])][:op.get('limit') or None]:
                        docs.remove(d)
                        n += 1
                return {'n': n, 'ok': 1.0}
            n, upserted = 0, []
            for op in cmd.get('updates', []):
                hits = [i for i, d in enumerate(docs) if matches(d, op['q'])]
                for i in hits[:None if op.get('multi') else 1]:
                    docs[i] = op['u']
                    n += 1
                if not hits and op.get('upsert'):
                    docs.append(op['u'])
                    upserted.append({'index': 0, '_id': 0})
                    n += 1
            reply = {'n': n, 'nModified': n - len(upserted), 'ok': 1.0}
            if upserted:
                reply['upserted'] = upserted
            return reply


def matches(doc, query):
    return all(k in doc and doc[k] == v for k, v in (query or {}).items())


def attributes(message):
    return dict(part.split('=', 1) for part in message.split(','))


class Connection:
    def __init__(self, peer, sock):
        self.peer = peer
        self.sock = sock
        self.authenticated = False
        self.conversation = None

    def sasl_start(self, db, cmd):
        peer = self.peer
        mechanism = cmd.get('mechanism')
        if not peer.user or mechanism not in peer.mechanisms:
            return {'ok': 0.0, 'errmsg': 'Received authentication for mechanism %s which is not enabled'
                    % mechanism, 'code': 334}
        first = bytes(cmd['payload']).decode()
        if not first.startswith('n,,'):
            return {'ok': 0.0, 'errmsg': 'channel binding is not supported', 'code': 17}
        bare = first[3:]
        attrs = attributes(bare)
        user = attrs['n'].replace('=2C', ',').replace('=3D', '=')
        nonce = attrs['r'] + base64.b64encode(os.urandom(18)).decode()
        server_first = 'r=%s,s=%s,i=%d' % (nonce, base64.b64encode(peer.salt).decode(), peer.iterations)
        self.conversation = (mechanism, user, bare, server_first, nonce, db)
        return {'conversationId': 1, 'done': False, 'payload': Binary(server_first.encode()), 'ok': 1.0}

    def sasl_continue(self, cmd):
        peer = self.peer
        if self.conversation is None:
            return {'ok': 0.0, 'errmsg': 'No SASL session state found', 'code': 17}
        mechanism, user, bare, server_first, nonce, db = self.conversation
        final = bytes(cmd['payload']).decode()
        if not final:
            self.conversation = None
            return {'conversationId': 1, 'done': True, 'payload': Binary(b''), 'ok': 1.0}
        attrs = attributes(final)
        without_proof = final[:final.rindex(',p=')]
        digest, salted = peer.salted(mechanism)
        auth_message = ','.join([bare, server_first, without_proof]).encode()
        client_key = hmac.new(salted, b'Client Key', digest).digest()
        stored_key = hashlib.new(digest, client_key).digest()
        signature = hmac.new(stored_key, auth_message, digest).digest()
        proof = base64.b64decode(attrs['p'])
        recovered = bytes(a ^ b for a, b in zip(proof, signature))
        if (user != peer.user or attrs.get('r') != nonce or attrs.get('c') != 'biws'
                or hashlib.new(digest, recovered).digest() != stored_key):
            self.conversation = None
            return {'ok': 0.0, 'errmsg': 'Authentication failed.', 'code': 18, 'codeName': 'AuthenticationFailed'}
        server_key = hmac.new(salted, b'Server Key', digest).digest()
        server_signature = hmac.new(server_key, auth_message, digest).digest()
        if peer.forge:
            server_signature = bytes(b ^ 1 for b in server_signature)
        self.authenticated = True
        payload = ('v=' + base64.b64encode(server_signature).decode()).encode()
        return {'conversationId': 1, 'done': True, 'payload': Binary(payload), 'ok': 1.0}

    def read(self, size):
        data = b''
        while len(data) < size:
            chunk = self.sock.recv(size - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data

    def send(self, request_id, opcode, body):
        self.sock.sendall(struct.pack('<iiii', 16 + len(body), 0, request_id, opcode) + body)

    def serve(self):
        codec = bson.codec_options.CodecOptions(document_class=SON)
        while True:
            length, request_id, _, opcode = struct.unpack('<iiii', self.read(16))
            body = self.read(length - 16)
            if opcode == OP_QUERY:
                end = body.index(b'\0', 4)
                ns = body[4:end].decode()
                doc = bson.decode(body[end + 9:], codec_options=codec) if len(body) > end + 9 else {}
                reply = self.peer.command(self, ns.split('.', 1)[0], doc)
                self.send(request_id, OP_REPLY, struct.pack('<iqii', 0, 0, 0, 1) + bson.encode(reply))
            elif opcode == OP_MSG:
                pos, doc, extra = 4, None, {}
                while pos < len(body):
                    kind = body[pos]
                    size = struct.unpack_from('<i', body, pos + 1)[0]
                    if kind == 0:
                        doc = bson.decode(body[pos + 1:pos + 1 + size], codec_options=codec)
                    else:
                        end = body.index(b'\0', pos + 5)
                        name = body[pos + 5:end].decode()
                        extra[name] = list(bson.decode_all(body[end + 1:pos + 1 + size], codec))
                    pos += 1 + size
                doc.update(extra)
                reply = self.peer.command(self, doc.pop('$db', 'admin'), doc)
                self.send(request_id, OP_MSG, struct.pack('<iB', 0, 0) + bson.encode(reply))
            else:
                return


def serve(args):
    peer = Peer(args)
    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(('127.0.0.1', 0))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)

    def handle(sock):
        try:
            if context:
                sock = context.wrap_socket(sock, server_side=True)
            Connection(peer, sock).serve()
        except (EOFError, OSError, ssl.SSLError, ValueError):
            pass
        finally:
            sock.close()

    def accept():
        while True:
            sock, _ = listener.accept()
            threading.Thread(target=handle, args=(sock,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == 'primary':
            peer.primary_of = None
        elif words[0] == 'secondary':
            peer.primary_of = words[1] if len(words) > 1 else ''
        elif words[0] == 'delay':
            peer.delay = int(words[1]) / 1000.0
        elif words[0] == 'hold':
            peer.released.clear()
        elif words[0] == 'release':
            peer.released.set()
        elif words[0] == 'count':
            with peer.lock:
                print(len(peer.collections.get(words[1], [])), flush=True)
            continue
        print('ok', flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('mode', choices=['serve'])
    parser.add_argument('--user')
    parser.add_argument('--password')
    parser.add_argument('--mechanisms', default='SCRAM-SHA-256,SCRAM-SHA-1')
    parser.add_argument('--iterations', type=int, default=15000)
    parser.add_argument('--forge-signature', action='store_true')
    parser.add_argument('--cert')
    parser.add_argument('--key')
    parser.add_argument('--set-name')
    parser.add_argument('--secondary-of')
    parser.add_argument('--delay-ms', type=int, default=0)
    serve(parser.parse_args())


if __name__ == '__main__':
    main()
