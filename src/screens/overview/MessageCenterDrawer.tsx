// The message center: the service's notices, all or only the unread ones; a click marks one read.
import { Drawer, Tabs } from 'antd';
import { useState } from 'react';
import type { NoticeView } from './loader';
import { Tip } from '../../ui/Tip';
import type { NoticeReadState } from './notice_read_store';

type Tab = 'all' | 'unread';

interface Props {
  open: boolean;
  onClose: () => void;
  messages: NoticeView[];
  reads: NoticeReadState;
  /** The notices could not be loaded: the lists say so instead of being empty. */
  failed?: boolean;
}

function NoticeList({ notices, reads, empty }: { notices: NoticeView[]; reads: NoticeReadState; empty: string }) {
  if (notices.length === 0) return <div className="ov-msg-empty">{empty}</div>;
  return (
    <>
      <ul className="ov-msg-list">
        {notices.map((m) => {
          const unread = !reads.isRead(m.id);
          return (
            <li key={m.id}>
              <button type="button" className={unread ? 'ov-msg unread' : 'ov-msg'} onClick={() => reads.markAsRead(m.id)}>
                <span className="ov-msg-kind">
                  {unread && (
                    <Tip title="未读">
                      <i className="ov-msg-dot" role="img" aria-label="未读" />
                    </Tip>
                  )}
                  <b>{m.kind}</b>
                </span>
                <span className="ov-msg-body">{m.body}</span>
              </button>
            </li>
          );
        })}
      </ul>
      <div className="ov-msg-end">没有更多消息了</div>
    </>
  );
}

export function MessageCenterDrawer({ open, onClose, messages, reads, failed = false }: Props) {
  const [tab, setTab] = useState<Tab>('all');
  return (
    <Drawer open={open} onClose={onClose} placement="right" size={340} title="消息中心" rootClassName="ov-msg-root">
      <Tabs
        activeKey={tab}
        onChange={(key) => setTab(key as Tab)}
        tabBarExtraContent={
          reads.unreadCount > 0 && (
            <button type="button" className="ov-link" onClick={reads.markAllAsRead}>
              全部已读
            </button>
          )
        }
        items={[
          {
            key: 'all',
            label: `全部 ${messages.length}`,
            children: <NoticeList notices={messages} reads={reads} empty={failed ? '公告加载失败' : '暂无公告'} />,
          },
          {
            key: 'unread',
            label: reads.unreadCount > 0 ? `未读 ${reads.unreadCount}` : '未读',
            children: <NoticeList notices={reads.unreadMessages} reads={reads} empty={failed ? '公告加载失败' : '暂无未读公告'} />,
          },
        ]}
      />
    </Drawer>
  );
}
